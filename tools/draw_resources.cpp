// Draws the icons and backgrounds of Resources/ (run once by hand, not part of the build):
//   g++ -std=c++17 -fPIC tools/draw_resources.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/draw
//   QT_QPA_PLATFORM=offscreen /tmp/draw Resources
//
// Every command icon is a small picture of what its command is usually shown as (a page for
// New, a folder for Open, a disk for Save, a printer for Print, ...), drawn with painter paths
// on a 32 x 32 grid in the colours of the usual desktop icon themes.  Lists that show kinds
// (field types, sync states) keep a coloured tile with a sign.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <functional>

namespace {

// The palette.
const QColor kOutline(0x55, 0x57, 0x53);
const QColor kPaperLine(0xba, 0xbd, 0xb6);
const QColor kBlueLight(0x72, 0x9f, 0xcf), kBlue(0x34, 0x65, 0xa4), kBlueDark(0x20, 0x4a, 0x87);
const QColor kGreenLight(0x8a, 0xe2, 0x34), kGreen(0x73, 0xd2, 0x16), kGreenDark(0x4e, 0x9a, 0x06);
const QColor kRedLight(0xef, 0x29, 0x29), kRed(0xcc, 0x00, 0x00), kRedDark(0xa4, 0x00, 0x00);
const QColor kButterLight(0xfc, 0xe9, 0x4f), kButter(0xed, 0xd4, 0x00), kButterDark(0xc4, 0xa0, 0x00);
const QColor kOrangeLight(0xfc, 0xaf, 0x3e), kOrange(0xf5, 0x79, 0x00), kOrangeDark(0xce, 0x5c, 0x00);
const QColor kBrownLight(0xe9, 0xb9, 0x6e), kBrown(0xc1, 0x7d, 0x11), kBrownDark(0x8f, 0x59, 0x02);
// The grey steps run from light to dark. kAlu3 has the same value as kPaperLine, but the two are
// separate constants, so changing one leaves the other as it is.
const QColor kAlu1(0xee, 0xee, 0xec), kAlu2(0xd3, 0xd7, 0xcf), kAlu3(0xba, 0xbd, 0xb6), kAlu4(0x88, 0x8a, 0x85),
    kAlu6(0x2e, 0x34, 0x36);

// The gradient is fixed to the coordinates of r, not to the shape later filled with it. Callers
// therefore pass the bounds of their shape in the painter's current coordinates; parts above or
// below r take the nearer end colour.
QBrush vertical(const QRectF& r, QColor top, QColor bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Brushed metal across x0..x1: light at the edges or in the middle, as the colours say.
QBrush across(qreal x0, qreal x1, QColor left, QColor middle, QColor right, qreal at = 0.5)
{
    // Both ends have y 0, so the colour depends on x alone and one brush can fill shapes at
    // different heights. `at` is the place of the middle colour between 0 and 1: from 7 to 25 with
    // 0.45 it lies at x 15.1.
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, left);
    g.setColorAt(at, middle);
    g.setColorAt(1, right);
    return g;
}

// Round caps lengthen a line by half its width at each end, so a line of width 1 from 10 to 23
// covers 9.5 to 23.5. Strokes that must end exactly at their end point build their own QPen with a
// flat cap.
QPen pen(QColor c, qreal w = 1.0)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// The fill comes first because the stroke is centred on the path and has to cover the edge of the
// fill. Half of w falls outside the path, which is why so many shapes sit on .5 coordinates: an
// outline at x 2.5 covers 2 to 3, one whole pixel column at 32 pixels. The painter's own pen and
// brush stay unchanged.
void fillOutline(QPainter& p, const QPainterPath& path, const QBrush& fill, QColor outline, qreal w = 1.0)
{
    p.fillPath(path, fill);
    p.strokePath(path, pen(outline, w));
}

QPainterPath roundedRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// addPolygon leaves the outline open, so closeSubpath adds the edge from the last point back to
// the first. A fill would look the same without it, but the stroke would miss that edge.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QVector<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath circle(QPointF c, qreal r)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

// ---------------------------------------------------------------------------------------
// Pieces

// A sheet of paper with a folded top-right corner.
void page(QPainter& p, const QRectF& r, qreal fold = 6)
{
    // The corner is cut between two points `fold` away from it: for the rectangle (6.5, 3.5, 20,
    // 25) and a fold of 6 the cut runs from (20.5, 3.5) to (26.5, 9.5). With fold 0 both points
    // fall on the corner and the sheet is a plain rectangle.
    QPainterPath sheet = polygon({r.topLeft(), QPointF(r.right() - fold, r.top()), QPointF(r.right(), r.top() + fold),
                                  r.bottomRight(), r.bottomLeft()});
    fillOutline(p, sheet, vertical(r, Qt::white, kAlu1), kAlu4);
    // Without a fold the triangle would shrink to a single point, so it is left out.
    if (fold > 0) {
        QPainterPath corner = polygon({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                                       QPointF(r.right(), r.top() + fold)});
        fillOutline(p, corner, kAlu2, kAlu4);
    }
}

// Lines of text on a page.
void textLines(QPainter& p, qreal x0, qreal x1, qreal y0, int count, qreal step = 3, QColor c = kPaperLine)
{
    // This pen stays set on the painter afterwards, so a caller that goes on to draw lines or
    // shapes with the painter's pen has to set its own.
    p.setPen(pen(c, 1.0));
    for (int i = 0; i < count; ++i) {
        // The third line of each group of three is 35% shorter, like the end of a paragraph. From
        // x 10 to 23 it ends at 18.45; a count below 3 gives full lines throughout.
        const qreal shorten = (i % 3 == 2) ? (x1 - x0) * 0.35 : 0;
        p.drawLine(QPointF(x0, y0 + i * step), QPointF(x1 - shorten, y0 + i * step));
    }
}

// A table grid on a page (a CSV file).
void grid(QPainter& p, const QRectF& r, int columns, int rows)
{
    // The tinted first row is the header and is painted before the lines so that they stay visible
    // on it. Both columns and rows are used as divisors and must be at least 1; a height of 15
    // with 5 rows gives rows of 3.
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / rows), QColor(0xd3, 0xe4, 0xc8));
    p.setPen(pen(QColor(0x73, 0x9a, 0x5a), 1.0));
    // The loop includes `columns` itself because n columns need n + 1 lines, the right border
    // being the last. The loop over the rows does the same for the bottom border.
    for (int c = 0; c <= columns; ++c) {
        const qreal x = r.left() + r.width() * c / columns;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    for (int row = 0; row <= rows; ++row) {
        const qreal y = r.top() + r.height() * row / rows;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

// A folder, closed or open, in the colour given.
void folder(QPainter& p, bool open, QColor light = kBrownLight, QColor mid = QColor(0xdb, 0xa2, 0x3c),
            QColor dark = kBrownDark, const QRectF& r = QRectF(2.5, 6.5, 27, 21))
{
    // The back of the folder carries the tab. With the default rectangle it is 10.26 wide: the top
    // edge runs from x 4 to 12.76 at y 6.5, then slopes down to y 9 at x 14.76 and goes on to the
    // right edge.
    const qreal tabW = r.width() * 0.38;
    QPainterPath back = polygon({QPointF(r.left(), r.top() + 2), QPointF(r.left() + 1.5, r.top()),
                                 QPointF(r.left() + tabW, r.top()), QPointF(r.left() + tabW + 2, r.top() + 2.5),
                                 QPointF(r.right(), r.top() + 2.5), r.bottomRight(), r.bottomLeft()});
    fillOutline(p, back, vertical(r, mid, dark.lighter(130)), dark);
    if (open) {
        // Paper inside, then the front flap tilted forward.
        QRectF paper(r.left() + 3, r.top() + 4, r.width() - 6, r.height() * 0.6);
        // The order here is back, paper, text, flap. With the default rectangle the paper reaches
        // from y 10.5 to 23.1 and the flap starts at 14.5, so the flap covers most of the sheet
        // and a strip at the top stays in view.
        fillOutline(p, roundedRect(paper, 0.5), Qt::white, kAlu4);
        textLines(p, paper.left() + 2, paper.right() - 2, paper.top() + 2.5, 2);
        // The upper edge of the flap runs 2 units past r on the right. For the default rectangle
        // that is x 31.5, and its outline ends at 32, the very edge of the grid, so r cannot move
        // further right without being cut off.
        QPainterPath front = polygon({QPointF(r.left() + 5, r.top() + 8), QPointF(r.right() + 2, r.top() + 8),
                                      QPointF(r.right() - 2, r.bottom()), QPointF(r.left(), r.bottom())});
        // The rectangle of the gradient is moved down by 8 to begin at the upper edge of the flap;
        // with r itself the flap would start with an already darkened colour.
        fillOutline(p, front, vertical(r.adjusted(0, 8, 0, 0), light.lighter(110), mid), dark);
    } else {
        QRectF front(r.left(), r.top() + 6, r.width(), r.height() - 6);
        fillOutline(p, roundedRect(front, 1), vertical(front, light.lighter(110), mid), dark);
        // A half transparent white line just inside the outline serves as a highlight and lets the
        // folder's own colour show through, so it suits whatever colours are passed in.
        p.setPen(pen(QColor(255, 255, 255, 110)));
        p.drawLine(QPointF(front.left() + 1.5, front.top() + 1.5), QPointF(front.right() - 1.5, front.top() + 1.5));
    }
}

// A block arrow from tail to head.
void arrow(QPainter& p, QPointF tail, QPointF head, qreal shaft, qreal headWidth, qreal headLength, QColor light,
           QColor mid, QColor dark)
{
    // The arrow is built lying along the x axis with its tail at the origin, then moved and turned
    // into place, so one polygon serves all directions. From (25, 3.5) to (25, 29) the length is
    // 25.5 and the angle 90 degrees, which points down because y grows downwards.
    const qreal length = std::hypot(head.x() - tail.x(), head.y() - tail.y());
    const qreal angle = qRadiansToDegrees(std::atan2(head.y() - tail.y(), head.x() - tail.x()));
    p.save();
    p.translate(tail);
    p.rotate(angle);
    // The distance from tail to head has to exceed headLength, otherwise the shaft gets a negative
    // length. blueArrow from x 3.5 to 28.5 is 25 long, and its head of 10 leaves a shaft of 15.
    const qreal body = length - headLength;
    QPainterPath a = polygon({QPointF(0, -shaft / 2), QPointF(body, -shaft / 2), QPointF(body, -headWidth / 2),
                              QPointF(length, 0), QPointF(body, headWidth / 2), QPointF(body, shaft / 2),
                              QPointF(0, shaft / 2)});
    // The gradient is set in the turned coordinates and turns with the arrow: the light side is on
    // top when it points right and at the bottom when it points left.
    QLinearGradient g(0, -headWidth / 2, 0, headWidth / 2);
    g.setColorAt(0, light);
    g.setColorAt(1, mid);
    fillOutline(p, a, g, dark);
    p.restore();
}

void greenArrow(QPainter& p, QPointF tail, QPointF head, qreal scale = 1.0)
{
    // The scale changes the thickness and the head but not the length, which follows from the two
    // points. With 1.1 the head is 12.1 wide and 7.7 long.
    arrow(p, tail, head, 5 * scale, 11 * scale, 7 * scale, kGreenLight, kGreen, kGreenDark);
}

// The painter is the last parameter here, unlike in the other helpers. Thickness and head are
// fixed, so the two points should be clearly more than 10 apart.
void blueArrow(QPointF tail, QPointF head, QPainter& p)
{
    arrow(p, tail, head, 8, 18, 10, kBlueLight, kBlue, kBlueDark);
}

// A round badge in the lower right corner with a white sign drawn by sign().
void badge(QPainter& p, QPointF c, qreal r, QColor light, QColor mid, QColor dark, const std::function<void()>& sign)
{
    // The light spot sits up and to the left, half a radius from the centre. The far edge of the
    // disc is then 1.5 r away from it, past the gradient's radius of 1.4 r, so the disc reaches
    // the full `mid` colour at the lower right.
    QRadialGradient g(c.x() - r * 0.3, c.y() - r * 0.4, r * 1.4);
    g.setColorAt(0, light);
    g.setColorAt(1, mid);
    fillOutline(p, circle(c, r), g, dark);
    // sign() runs after the disc so that it lies on top. It receives neither centre nor radius, so
    // the caller's lambda has to use the same c and r as the badge. Capturing by reference works
    // because the call ends before badge() returns.
    sign();
}

void plusSign(QPainter& p, QPointF c, qreal arm, qreal width)
{
    QPainterPath plus;
    // The two bars overlap in the middle. Under the default odd-even rule that square would count
    // as outside and stay unpainted; the winding rule keeps it filled, and simplified() then
    // merges the bars into one shape.
    plus.setFillRule(Qt::WindingFill);
    plus.addRect(QRectF(c.x() - arm, c.y() - width / 2, 2 * arm, width));
    plus.addRect(QRectF(c.x() - width / 2, c.y() - arm, width, 2 * arm));
    p.fillPath(plus.simplified(), Qt::white);
}

void plusBadge(QPainter& p, QPointF c = QPointF(23, 23), qreal r = 7.5)
{
    // Arm and width are fractions of the radius, so the sign grows with the badge: with r 7.5 the
    // arm is 4.65 long and 2.7 wide.
    badge(p, c, r, kGreenLight, kGreenDark, kGreenDark.darker(120), [&] { plusSign(p, c, r * 0.62, r * 0.36); });
}

// A green badge with a white tick: done, working.
void checkBadge(QPainter& p, QPointF c, qreal r)
{
    // The points of the tick are offsets from c in units of r. For r 5.5 it goes from (-2.64,
    // 0.22) down to (-0.66, 2.2) and up to (2.86, -2.09), with a stroke about 1.6 wide.
    badge(p, c, r, kGreenLight, kGreenDark, kGreenDark.darker(120), [&] {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-0.48, 0.04) * r);
        tick.lineTo(c + QPointF(-0.12, 0.4) * r);
        tick.lineTo(c + QPointF(0.52, -0.38) * r);
        p.strokePath(tick, QPen(Qt::white, 0.29 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    });
}

// The letter-free "i" of information: a dot and a stem.
void infoSign(QPainter& p, QPointF c, qreal r)
{
    // The dot reaches down to 0.31 r above the centre and the stem starts at 0.2 r above it, which
    // leaves a gap of 0.11 r. At a small radius this gap is what keeps the two parts apart.
    p.fillPath(circle(QPointF(c.x(), c.y() - r * 0.48), r * 0.17), Qt::white);
    p.fillPath(roundedRect(QRectF(c.x() - r * 0.15, c.y() - r * 0.2, r * 0.3, r * 0.78), r * 0.06), Qt::white);
}

void infoBadge(QPainter& p, QPointF c = QPointF(23.5, 23.5), qreal r = 7.5)
{
    badge(p, c, r, kBlueLight, kBlue, kBlueDark, [&] { infoSign(p, c, r); });
}

// A curved arrow turning anticlockwise (as for undo or restore) around c.
void curvedArrow(QPainter& p, QPointF c, qreal r, qreal from, qreal span, QColor colour, qreal width)
{
    // Angles are in degrees as Qt counts them for arcs: 0 is at three o'clock and positive values
    // go anticlockwise. A negative span turns the arrow clockwise, and `dir` below turns its head
    // round to match.
    QPainterPath arc;
    QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // arcTo joins the current position to the start of the arc with a straight line. Moving to the
    // start first avoids a stray line from the origin.
    arc.arcMoveTo(box, from);
    arc.arcTo(box, from, span);
    // The flat cap ends the band exactly at the end of the arc, where the base of the head begins;
    // a round one would add half the width there and at the tail.
    p.strokePath(arc, QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    // The head at the end of the arc, pointing along it.
    const qreal end = qDegreesToRadians(from + span);
    // The sine is subtracted because y grows downwards while the angles count anticlockwise.
    // Despite its name, this point is the middle of the head's base; the head's point lies further
    // on along the tangent.
    const QPointF tip(c.x() + r * std::cos(end), c.y() - r * std::sin(end));
    const qreal dir = span > 0 ? 1 : -1;
    const QPointF tangent(-std::sin(end) * dir, -std::cos(end) * dir);  // direction of travel
    const QPointF normal(std::cos(end), -std::sin(end));
    // The base of the head is 2.5 times as wide as the band and its point lies 1.3 h ahead. A
    // width of 4 gives h 5, a base of 10 and a head 6.5 long, which has to fit into the gap left
    // by the span.
    const qreal h = width * 1.25;
    QPainterPath head = polygon({tip + normal * h, tip + tangent * h * 1.3, tip - normal * h});
    p.fillPath(head, colour);
}

// A mobile device: body, screen and button.
void mobile(QPainter& p, const QRectF& r)
{
    // Sizes are shares of r, so the device keeps its look at the slightly different sizes the
    // pictures use. At 15 x 27 the screen is 10.8 x 18.9 with 2.1 of body on either side, and the
    // button is centred 2.7 above the lower edge.
    fillOutline(p, roundedRect(r, r.width() * 0.18), vertical(r, QColor(0x55, 0x57, 0x53), kAlu6), QColor(0x1a, 0x1a, 0x1a));
    const QRectF screen(r.left() + r.width() * 0.14, r.top() + r.height() * 0.1, r.width() * 0.72, r.height() * 0.7);
    QLinearGradient g(screen.topLeft(), screen.bottomRight());
    g.setColorAt(0, QColor(0xcf, 0xe3, 0xf7));
    g.setColorAt(1, kBlueLight);
    p.fillRect(screen, g);
    p.fillPath(circle(QPointF(r.center().x(), r.bottom() - r.height() * 0.1), r.width() * 0.09), kAlu3);
}

// A blue globe with meridians and parallels.
void globe(QPainter& p, QPointF c, qreal r)
{
    QRadialGradient g(c.x() - r * 0.35, c.y() - r * 0.4, r * 1.5);
    g.setColorAt(0, QColor(0xb6, 0xd3, 0xf0));
    g.setColorAt(0.5, kBlueLight);
    g.setColorAt(1, kBlue);
    fillOutline(p, circle(c, r), g, kBlueDark);
    // Land.
    p.save();
    // The circle for clipping is half a unit smaller than the globe because the outline covers
    // that half unit on its inner side. The lines drawn below run to the full radius and would
    // otherwise cross the outline. restore() at the end removes the clip again.
    p.setClipPath(circle(c, r - 0.5));
    QPainterPath land;
    land.moveTo(c.x() - r * 0.7, c.y() - r * 0.5);
    land.cubicTo(c.x() - r * 0.2, c.y() - r * 0.9, c.x() + r * 0.1, c.y() - r * 0.4, c.x() - r * 0.1, c.y() - r * 0.05);
    land.cubicTo(c.x() - r * 0.3, c.y() + r * 0.3, c.x() + r * 0.0, c.y() + r * 0.7, c.x() - r * 0.35, c.y() + r * 0.9);
    land.cubicTo(c.x() - r * 0.9, c.y() + r * 0.5, c.x() - r * 1.0, c.y() - r * 0.1, c.x() - r * 0.7, c.y() - r * 0.5);
    // A second moveTo starts the other land mass in the same path. Both shapes end on their own
    // starting point, so one fillPath call paints the two.
    land.moveTo(c.x() + r * 0.25, c.y() - r * 0.75);
    land.cubicTo(c.x() + r * 0.8, c.y() - r * 0.7, c.x() + r * 1.0, c.y() - r * 0.1, c.x() + r * 0.6, c.y() + r * 0.3);
    land.cubicTo(c.x() + r * 0.35, c.y() + r * 0.1, c.x() + r * 0.5, c.y() - r * 0.3, c.x() + r * 0.25, c.y() - r * 0.75);
    p.fillPath(land, QColor(0x73, 0xb8, 0x3a));
    p.setPen(pen(QColor(255, 255, 255, 120), 0.8));
    // drawEllipse fills with the painter's current brush as well as stroking, so the brush is
    // cleared to keep the land visible inside the meridian.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.restore();
}

// A person: head and shoulders.
void person(QPainter& p, QPointF top, qreal s, QColor light, QColor mid, QColor dark)
{
    // `top` is the middle of the upper edge and s the scale of a figure 14 wide and 19 high. With
    // s 1.3 at (16, 4.5) it covers x 6.9 to 25.1 and ends at y 29.2, which nearly fills the grid.
    QPainterPath body;
    body.moveTo(top.x() - 7 * s, top.y() + 19 * s);
    body.cubicTo(top.x() - 7 * s, top.y() + 11 * s, top.x() - 4 * s, top.y() + 9.5 * s, top.x(), top.y() + 9.5 * s);
    body.cubicTo(top.x() + 4 * s, top.y() + 9.5 * s, top.x() + 7 * s, top.y() + 11 * s, top.x() + 7 * s, top.y() + 19 * s);
    body.closeSubpath();
    QRectF box(top.x() - 7 * s, top.y(), 14 * s, 19 * s);
    fillOutline(p, body, vertical(box, light, mid), dark);
    QRadialGradient g(top.x() - 1.5 * s, top.y() + 3 * s, 6 * s);
    g.setColorAt(0, QColor(0xfc, 0xe0, 0xc4));
    g.setColorAt(1, QColor(0xe0, 0xa8, 0x7a));
    // The head reaches from 0.5 s to 9.5 s below `top`, just where the shoulders begin. It is
    // painted after the body so that its outline stays whole at the place where they meet.
    fillOutline(p, circle(QPointF(top.x(), top.y() + 5 * s), 4.5 * s), g, QColor(0x8f, 0x59, 0x30));
}

// A floppy disk.
void disk(QPainter& p, const QRectF& r)
{
    QPainterPath body = polygon({r.topLeft(), QPointF(r.right() - 3, r.top()), QPointF(r.right(), r.top() + 3),
                                 r.bottomRight(), r.bottomLeft()});
    fillOutline(p, body, vertical(r, kBlueLight, kBlue), kBlueDark);
    const qreal w = r.width();
    QRectF shutter(r.left() + w * 0.26, r.top(), w * 0.5, r.height() * 0.34);
    fillOutline(p, roundedRect(shutter, 0.5), vertical(shutter, kAlu1, kAlu3), kAlu4);
    p.fillRect(QRectF(shutter.right() - w * 0.17, shutter.top() + 1.5, w * 0.1, shutter.height() - 3), kOutline);
    // The label is half a unit shorter than the space below it, so that it ends above the lower
    // edge of the disk. For the 23 x 23 disk it covers y 15.54 to 27, and its three lines lie at
    // 18.54, 21.54 and 24.54.
    QRectF label(r.left() + w * 0.14, r.top() + r.height() * 0.48, w * 0.72, r.height() * 0.52 - 0.5);
    fillOutline(p, roundedRect(label, 0.5), Qt::white, kAlu4);
    textLines(p, label.left() + 2, label.right() - 2, label.top() + 3, 3, 3, QColor(0xcc, 0x00, 0x00, 120));
}

// A gear wheel.
// A closed outline through n points around c: the i-th at the angle start + 2 pi i / n and
// the distance radius(i).
QPainterPath aroundCentre(QPointF c, int n, qreal start, const std::function<qreal(int)>& radius)
{
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
        // With y growing downwards, rising angles go clockwise on the screen. A start of 0 is at
        // three o'clock and -pi / 2 at the top.
        const qreal a = start + 2 * M_PI * i / n;
        const QPointF pt(c.x() + radius(i) * std::cos(a), c.y() + radius(i) * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

QPainterPath gear(QPointF c, qreal outer, qreal inner, qreal hole, int teeth)
{
    // Each tooth takes four points, two on the outer radius and two on the inner. Eight teeth make
    // 32 points 11.25 degrees apart; the start of -pi / n puts the first two at -5.625 and +5.625
    // degrees, so a tooth is centred on three o'clock.
    const int n = teeth * 4;
    QPainterPath path = aroundCentre(c, n, -M_PI / n, [&](int i) { return i % 4 < 2 ? outer : inner; });
    path.addEllipse(c, hole, hole);
    // The hole is a second outline inside the first. Under the odd-even rule its inside counts as
    // outside the gear, so whatever was painted before shows through it.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void drawGear(QPainter& p, QPointF c, qreal outer)
{
    QRadialGradient g(c.x() - outer * 0.3, c.y() - outer * 0.3, outer * 1.6);
    g.setColorAt(0, kAlu1);
    g.setColorAt(1, kAlu4);
    fillOutline(p, gear(c, outer, outer * 0.74, outer * 0.32, 8), g, kOutline);
}

// An envelope.
void envelope(QPainter& p, const QRectF& r)
{
    fillOutline(p, roundedRect(r, 1), vertical(r, Qt::white, kAlu2), kAlu4);
    QPainterPath flap;
    flap.moveTo(r.topLeft() + QPointF(0.5, 0.5));
    flap.lineTo(QPointF(r.center().x(), r.top() + r.height() * 0.58));
    flap.lineTo(r.topRight() + QPointF(-0.5, 0.5));
    p.strokePath(flap, pen(kAlu4));
    p.setPen(pen(kAlu3));
    // The lower folds stop at 40% and 60% of the width, halfway down, which is just below the
    // edges of the flap. In the 27 x 18 envelope they end at (13.3, 16.5) and (18.7, 16.5), while
    // the flap's point is at (16, 17.94).
    p.drawLine(r.bottomLeft() + QPointF(1, -1), QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.5));
    p.drawLine(r.bottomRight() + QPointF(-1, -1), QPointF(r.left() + r.width() * 0.6, r.top() + r.height() * 0.5));
}

// A telephone handset, upright with the ear piece at the top.
void handset(QPainter& p, QPointF c, qreal s, QColor light, QColor mid, QColor dark)
{
    p.save();
    // The outline below is written around the origin at size 1. Because of the order of these
    // calls its points are turned first, then scaled and moved to c last, so c stays the centre
    // whatever the scale is.
    p.translate(c);
    p.scale(s, s);
    p.rotate(-35);
    QPainterPath h;
    // Ear piece, handle, mouth piece: one outline.
    h.moveTo(-4, -11);
    h.cubicTo(-1, -12.5, 4, -12.5, 6, -10.5);
    h.lineTo(5.5, -6.5);
    h.cubicTo(3.5, -7.2, 1.5, -7.2, 0.8, -6.5);
    h.cubicTo(0.2, -3, 0.2, 3, 0.8, 6.5);
    h.cubicTo(1.5, 7.2, 3.5, 7.2, 5.5, 6.5);
    h.lineTo(6, 10.5);
    h.cubicTo(4, 12.5, -1, 12.5, -4, 11);
    h.cubicTo(-6.5, 6, -6.5, -6, -4, -11);
    h.closeSubpath();
    // The painter's scale also enlarges pen widths. Dividing by s cancels that and keeps the
    // outline 1 unit wide like those of the other pictures: for s 1.15 the pen is about 0.87.
    fillOutline(p, h, vertical(QRectF(-6, -12, 12, 24), light, mid), dark, 1.0 / s);
    p.restore();
}

// A record: an index card with a coloured head and lines.
void card(QPainter& p, const QRectF& r)
{
    fillOutline(p, roundedRect(r, 1.5), vertical(r, Qt::white, kAlu1), kAlu4);
    // The coloured head is set in by half a unit to stay clear of the card's outline. It is always
    // 5 high, and the last line lies 16 below the top of the card, so a card has to be higher than
    // that.
    const QRectF head(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 5);
    p.fillPath(roundedRect(head, 1), vertical(head, kBlueLight, kBlue));
    p.setPen(pen(kBlue.lighter(150)));
    for (int i = 0; i < 3; ++i) {
        const qreal y = head.bottom() + 3.5 + i * 3.5;
        // A line consists of a short blue label and a grey value. On the card 23 wide at x 2.5 the
        // label runs from 5 to 10.75 and the value from 12.25 to 23; the pen goes back to blue for
        // the next round.
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.left() + 2.5 + r.width() * 0.25, y));
        p.setPen(pen(kPaperLine));
        p.drawLine(QPointF(r.left() + 4 + r.width() * 0.25, y), QPointF(r.right() - 2.5, y));
        p.setPen(pen(kBlue.lighter(150)));
    }
}

// A plug (and its socket) on a cable; apart when disconnected.
void plugs(QPainter& p, qreal gap)
{
    // `left` is the right edge of the plug and `right` the left edge of the socket, so the halves
    // are gap + 2 apart. A gap below -2 makes them overlap, and the socket, painted last, then
    // hides the prongs.
    const qreal left = 15 - gap / 2, right = 17 + gap / 2;
    // Cables.
    p.setPen(QPen(kAlu6, 2.6, Qt::SolidLine, Qt::RoundCap));
    // The cables end 2 units inside the plug and the socket, which are painted over them, so no
    // gap or round cap shows at the joint.
    p.drawLine(QPointF(1.5, 12), QPointF(left - 6, 12));
    p.drawLine(QPointF(right + 6, 12), QPointF(30.5, 12));
    // Prongs of the plug.
    p.fillRect(QRectF(left, 8.2, 4.5, 2), kAlu4);
    p.fillRect(QRectF(left, 13.8, 4.5, 2), kAlu4);
    p.setPen(pen(kOutline, 0.7));
    p.drawRect(QRectF(left, 8.2, 4.5, 2));
    p.drawRect(QRectF(left, 13.8, 4.5, 2));
    const QRectF plug(left - 8, 5.5, 8, 13);
    fillOutline(p, roundedRect(plug, 2), vertical(plug, kAlu1, kAlu4), kOutline);
    const QRectF socket(right, 4.5, 8, 15);
    fillOutline(p, roundedRect(socket, 2), vertical(socket, kAlu1, kAlu4), kOutline);
    p.setPen(pen(kAlu4, 1));
    for (qreal x : {plug.left() + 2.5, plug.left() + 5})
        p.drawLine(QPointF(x, plug.top() + 3), QPointF(x, plug.bottom() - 3));
}

// A small padlock.
void padlock(QPainter& p, const QRectF& r)
{
    QPainterPath shackle;
    const qreal w = r.width();
    shackle.moveTo(r.left() + w * 0.22, r.top() + r.height() * 0.5);
    shackle.lineTo(r.left() + w * 0.22, r.top() + r.height() * 0.3);
    shackle.cubicTo(r.left() + w * 0.22, r.top() - r.height() * 0.05, r.right() - w * 0.22, r.top() - r.height() * 0.05,
                    r.right() - w * 0.22, r.top() + r.height() * 0.3);
    shackle.lineTo(r.right() - w * 0.22, r.top() + r.height() * 0.5);
    p.strokePath(shackle, QPen(kAlu6, w * 0.16, Qt::SolidLine, Qt::FlatCap));
    // The same path is stroked a second time at half the width, which leaves a dark edge on both
    // sides of the light band: 1.92 and 0.96 wide for a lock of 12, so 0.48 on each side.
    p.strokePath(shackle, QPen(kAlu3, w * 0.08, Qt::SolidLine, Qt::FlatCap));
    // The body starts at 45% of the height and the shackle goes down to 50%, so the body has to be
    // painted later to cover the shackle's flat ends.
    const QRectF body(r.left(), r.top() + r.height() * 0.45, w, r.height() * 0.55);
    fillOutline(p, roundedRect(body, 1), vertical(body, kButterLight, kButterDark), kBrownDark);
    p.fillPath(circle(QPointF(body.center().x(), body.center().y() - 0.5), w * 0.1), kBrownDark);
}

// A five-pointed star (a new thing).
void star(QPainter& p, QPointF c, qreal outer, qreal inner)
{
    // Ten points alternate between the outer and the inner radius, which gives five tips. The
    // start angle of -pi / 2 puts the first tip at the top.
    const QPainterPath s = aroundCentre(c, 10, -M_PI / 2, [&](int i) { return i % 2 == 0 ? outer : inner; });
    QRadialGradient g(c, outer);
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.4, kButterLight);
    g.setColorAt(1, kButter);
    fillOutline(p, s, g, kButterDark);
}

// A door, ajar, and an arrow leaving through it.
void exitDoor(QPainter& p)
{
    const QRectF frame(5.5, 3.5, 15, 25);
    // fillOutline needs a path, so the lambda builds one with square corners on the spot. The dark
    // frame is the opening; it stays visible to the right of the door, from x 13.5 to 20.5.
    fillOutline(p, QPainterPath([&] { QPainterPath f; f.addRect(frame); return f; }()), vertical(frame, kAlu6, Qt::black),
                Qt::black);
    // The door, swung open towards the viewer.
    QPainterPath door = polygon({QPointF(5.5, 3.5), QPointF(13.5, 5.5), QPointF(13.5, 30.5), QPointF(5.5, 28.5)});
    // The door hangs on the left edge of the frame, and its free edge is set 2 units lower, which
    // makes it look turned. It reaches 2 below the frame's rectangle and keeps the end colour of
    // the gradient there.
    fillOutline(p, door, vertical(frame, kBrownLight, kBrown), kBrownDark);
    p.fillPath(circle(QPointF(11.8, 17.5), 1.1), kButterDark);
    greenArrow(p, QPointF(14, 16.5), QPointF(30.5, 16.5), 1.1);
}

// A question mark drawn as a stroke and a dot.
void questionSign(QPainter& p, QPointF c, qreal r, QColor colour)
{
    QPainterPath q;
    q.moveTo(c.x() - r * 0.38, c.y() - r * 0.25);
    q.cubicTo(c.x() - r * 0.38, c.y() - r * 0.78, c.x() + r * 0.42, c.y() - r * 0.78, c.x() + r * 0.42, c.y() - r * 0.28);
    q.cubicTo(c.x() + r * 0.42, c.y() + r * 0.02, c.x(), c.y() + r * 0.02, c.x(), c.y() + r * 0.3);
    // The stroke's round cap adds 0.12 r below its end at 0.3 r, and the dot begins at 0.48 r, so
    // 0.06 r stays free between them. A thicker stroke would close that gap.
    p.strokePath(q, QPen(colour, r * 0.24, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(circle(QPointF(c.x(), c.y() + r * 0.62), r * 0.14), colour);
}

// ---------------------------------------------------------------------------------------
// The pictures

using Draw = std::function<void(QPainter&)>;
// One entry of the icon table. `name` becomes the file name without folder and ending; `draw`
// paints on the 32 x 32 grid, whatever the size of the image, and finds a transparent ground.
struct Picture {
    const char* name;
    Draw draw;
};

void drawNew(QPainter& p)
{
    page(p, QRectF(6.5, 3.5, 20, 25));
    textLines(p, 10, 23, 12.5, 5);
    star(p, QPointF(8.5, 7.5), 6.5, 2.8);
}

void drawOpen(QPainter& p) { folder(p, true); }

void drawSave(QPainter& p) { disk(p, QRectF(4.5, 4.5, 23, 23)); }

void drawPrint(QPainter& p)
{
    // Paper waiting at the back, the printer, the printed sheet coming out at the front.
    page(p, QRectF(8.5, 2.5, 15, 12), 0);
    textLines(p, 11, 21, 6, 2);
    const QRectF body(2.5, 11.5, 27, 13);
    fillOutline(p, roundedRect(body, 2.5), vertical(body, kAlu1, kAlu3), kOutline);
    // The slot covers y 20 to 22 and the printed sheet starts at 20.5. Painted after the slot, the
    // sheet seems to come out of it, with a dark strip left above.
    p.fillRect(QRectF(6, 20, 20, 2), kAlu6);
    p.fillPath(circle(QPointF(25.5, 15), 1.3), kGreen);
    const QRectF out(7.5, 20.5, 17, 9);
    page(p, out, 0);
    textLines(p, 10, 22, 23.5, 2);
}

void drawCut(QPainter& p)
{
    // Blades, crossing at the screw, then the handles.
    QPainterPath blade1 = polygon({QPointF(13.2, 20.5), QPointF(21.5, 2.5), QPointF(22.6, 3.3), QPointF(16.8, 21)});
    QPainterPath blade2 = polygon({QPointF(18.8, 20.5), QPointF(10.5, 2.5), QPointF(9.4, 3.3), QPointF(15.2, 21)});
    // One brush serves both blades, because its gradient is fixed to x 8 to 24 of the picture and
    // not to a single shape.
    const QBrush steel = across(8, 24, kAlu1, kAlu3, kAlu1);
    fillOutline(p, blade2, steel, kOutline);
    fillOutline(p, blade1, steel, kOutline);
    p.fillPath(circle(QPointF(16, 14.5), 1.3), kOutline);
    for (QPointF c : {QPointF(10, 25), QPointF(22, 25)}) {
        QPainterPath ring;
        ring.addEllipse(c, 5, 4.5);
        ring.addEllipse(c, 2.6, 2.2);
        // The inner ellipse becomes the finger hole under the odd-even rule. The rings reach up to
        // y 20.5, where the blades end, so the parts join without a separate handle.
        ring.setFillRule(Qt::OddEvenFill);
        fillOutline(p, ring, vertical(QRectF(c.x() - 5, c.y() - 4.5, 10, 9), kRedLight, kRed), kRedDark);
    }
}

void drawCopy(QPainter& p)
{
    page(p, QRectF(3.5, 2.5, 16, 20), 5);
    textLines(p, 6, 16, 8.5, 4);
    // The front sheet covers part of the back one, so the back sheet and its text have to be
    // finished before this call.
    page(p, QRectF(12.5, 9.5, 16, 20), 5);
    textLines(p, 15, 25, 15.5, 4);
}

void drawPaste(QPainter& p)
{
    const QRectF board(4.5, 4.5, 23, 25);
    fillOutline(p, roundedRect(board, 2), vertical(board, kBrownLight, kBrown), kBrownDark);
    page(p, QRectF(8.5, 8.5, 15, 18), 0);
    textLines(p, 11, 21, 13.5, 4);
    const QRectF clip(10.5, 2.5, 11, 6);
    fillOutline(p, roundedRect(clip, 1.5), vertical(clip, kAlu1, kAlu4), kOutline);
    p.fillPath(roundedRect(QRectF(13.5, 3.5, 5, 1.6), 0.8), kOutline);
}

void drawExit(QPainter& p) { exitDoor(p); }

void drawEdit(QPainter& p)
{
    page(p, QRectF(4.5, 3.5, 19, 25));
    textLines(p, 7.5, 20, 11.5, 5);
    // A pencil lying across the page, its point at the lower left.
    p.save();
    // The origin moves to the point of the pencil. From here x runs along the pencil: wood to 6,
    // body to 20, eraser to 23.5. The turn by -50 degrees lifts the far end to about (27.6, 6).
    p.translate(12.5, 24);
    p.rotate(-50);
    const QRectF body(6, -2.6, 14, 5.2);
    fillOutline(p, QPainterPath([&] { QPainterPath b; b.addRect(body); return b; }()),
                vertical(body, kOrangeLight, kOrange), kOrangeDark);
    p.setPen(pen(kOrangeDark, 0.6));
    p.drawLine(QPointF(6, 0), QPointF(20, 0));
    QRectF eraser(20, -2.6, 3.5, 5.2);
    fillOutline(p, roundedRect(eraser, 1), vertical(eraser, QColor(0xf4, 0xb4, 0xc4), QColor(0xd6, 0x7a, 0x90)),
                QColor(0x9a, 0x40, 0x56));
    // The metal band covers x 19.2 to 20.6 and so hides the seam between body and eraser at 20; it
    // has to come after both.
    p.fillRect(QRectF(19.2, -2.6, 1.4, 5.2), kAlu3);
    QPainterPath wood = polygon({QPointF(6, -2.6), QPointF(0, 0), QPointF(6, 2.6)});
    fillOutline(p, wood, QColor(0xf0, 0xd0, 0xa0), kBrownDark);
    // The lead follows the slope of the wood: the wood is 2.6 wide on each side at x 6, which
    // gives 0.95 at x 2.2.
    p.fillPath(polygon({QPointF(2.2, -0.95), QPointF(0, 0), QPointF(2.2, 0.95)}), kAlu6);
    p.restore();
}

void drawAdd(QPainter& p)
{
    // The card stays in the upper left part of the grid, so that the badge in the lower right
    // corner overlaps just its edge and lines remain readable.
    card(p, QRectF(2.5, 4.5, 23, 18));
    plusBadge(p);
}

void drawReactivate(QPainter& p)
{
    card(p, QRectF(2.5, 4.5, 23, 18));
    badge(p, QPointF(23, 23), 7.5, kGreenLight, kGreenDark, kGreenDark.darker(120),
          [&] { curvedArrow(p, QPointF(23, 23), 3.7, -60, 280, Qt::white, 1.9); });
}

void drawConnect(QPainter& p)
{
    // With a gap of -4.5 the plug ends at x 17.25 and the socket begins at 14.75. They overlap by
    // 2.5 and the prongs, up to 21.75, disappear under the socket.
    plugs(p, -4.5);
    checkBadge(p, QPointF(16, 26), 5.5);
}

void drawDisconnect(QPainter& p)
{
    // With a gap of 4 the plug ends at x 13 and the socket begins at 19; the prongs reach 17.5 and
    // stop 1.5 short of it.
    plugs(p, 4);
    // A red cross under the gap between the two halves.
    badge(p, QPointF(16, 26), 5.5, kRedLight, kRed, kRedDark, [&] {
        p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13.8, 23.8), QPointF(18.2, 28.2));
        p.drawLine(QPointF(18.2, 23.8), QPointF(13.8, 28.2));
    });
}

void drawSync(QPainter& p)
{
    // Two arrows chasing each other round a circle.
    curvedArrow(p, QPointF(16, 16), 10, 20, 150, kBlue, 4);
    // The second arrow is the first one turned by 180 degrees. Each band takes 150 degrees, so
    // there is a gap of 30 degrees after it where its head starts.
    curvedArrow(p, QPointF(16, 16), 10, 200, 150, kGreenDark, 4);
}

void drawDevice(QPainter& p)
{
    mobile(p, QRectF(7.5, 2.5, 14, 26));
    infoBadge(p);
}

void drawRecycle(QPainter& p)
{
    // A waste bin: lid with its handle, and the bin with its ribs.
    const QRectF handle(12.5, 3, 7, 3.5);
    fillOutline(p, roundedRect(handle, 1.2), kAlu3, kOutline);
    const QRectF lid(5.5, 5.5, 21, 4);
    fillOutline(p, roundedRect(lid, 1), vertical(lid, kAlu1, kAlu3), kOutline);
    QPainterPath bin = polygon({QPointF(7.5, 10), QPointF(24.5, 10), QPointF(22.5, 29.5), QPointF(9.5, 29.5)});
    fillOutline(p, bin, across(7, 25, kAlu3, kAlu1, kAlu4, 0.45), kOutline);
    p.setPen(pen(kAlu4, 1.2));
    for (qreal x : {12.0, 16.0, 20.0})
        p.drawLine(QPointF(x, 13), QPointF(x + (x - 16) * 0.12, 27));
}

void drawFirst(QPainter& p)
{
    // Back to the start: a bar and an arrow pointing at it.
    const QRectF bar(4.5, 6.5, 4, 19);
    fillOutline(p, roundedRect(bar, 1), vertical(bar, kBlueLight, kBlue), kBlueDark);
    // The arrow's point is at x 10, a little short of the bar, which ends at 8.5, so that the two
    // outlines stay apart.
    blueArrow(QPointF(28.5, 16), QPointF(10, 16), p);
}

void drawNext(QPainter& p) { blueArrow(QPointF(3.5, 16), QPointF(28.5, 16), p); }

void drawPrevious(QPainter& p) { blueArrow(QPointF(28.5, 16), QPointF(3.5, 16), p); }

void drawSort(QPainter& p)
{
    // Rows put in order (short to long) and an arrow down beside them.
    for (int i = 0; i < 4; ++i) {
        // Each row is 4 wider than the one above: 6, 10, 14 and 18. The last one ends at x 21.5.
        const QRectF row(3.5, 5.5 + i * 6, 6 + i * 4, 3.5);
        fillOutline(p, roundedRect(row, 1), vertical(row, kBlueLight, kBlue), kBlueDark);
    }
    // The head of the arrow reaches back to x 20, over the end of the longest row, so the arrow is
    // drawn after the rows.
    arrow(p, QPointF(25, 3.5), QPointF(25, 29), 4.5, 10, 7, kGreenLight, kGreen, kGreenDark);
}

void drawPassword(QPainter& p)
{
    // A key.
    p.save();
    p.translate(10.5, 10.5);
    // The key is built along the x axis with its bow at the origin. The turn by 45 degrees points
    // the shaft, 24 long, to the lower right, where it ends near (27.5, 27.5).
    p.rotate(45);
    QPainterPath key;
    key.setFillRule(Qt::WindingFill);
    key.addEllipse(QPointF(0, 0), 7, 7);
    key.addRect(QRectF(5, -1.9, 19, 3.8));
    key.addRect(QRectF(16, 1.5, 2.6, 4));
    key.addRect(QRectF(20.5, 1.5, 2.6, 5.5));
    // simplified() unites the bow, the shaft and the bits; otherwise the stroke would show the
    // edges where they overlap. The hole is subtracted afterwards, from the finished shape.
    key = key.simplified();
    QPainterPath hole;
    hole.addEllipse(QPointF(-1.8, 0), 2.3, 2.3);
    key = key.subtracted(hole);
    QLinearGradient g(0, -7, 0, 7);
    g.setColorAt(0, kButterLight);
    g.setColorAt(1, kButterDark);
    fillOutline(p, key, g, kBrownDark);
    p.restore();
}

void drawInstall(QPainter& p)
{
    mobile(p, QRectF(4.5, 4.5, 14, 25));
    greenArrow(p, QPointF(23.5, 1.5), QPointF(23.5, 22.5), 1.05);
}

void drawHelp(QPainter& p)
{
    const QPointF c(16, 16);
    // Here the badge is the whole icon: with radius 13.5 around (16, 16) it covers 2.5 to 29.5.
    // The sign takes the same centre and radius.
    badge(p, c, 13.5, kBlueLight, kBlue, kBlueDark, [&] { questionSign(p, c, 13.5, Qt::white); });
}

void drawAbout(QPainter& p)
{
    const QPointF c(16, 16);
    badge(p, c, 13.5, kBlueLight, kBlue, kBlueDark, [&] { infoSign(p, c, 13.5); });
}

void drawSettings(QPainter& p) { drawGear(p, QPointF(16, 16), 13.5); }

void drawUpdate(QPainter& p)
{
    globe(p, QPointF(13.5, 13.5), 11.5);
    badge(p, QPointF(23.5, 23.5), 7.5, kGreenLight, kGreenDark, kGreenDark.darker(120), [&] {
        // The points are absolute positions on the grid, not offsets from the badge. They are
        // centred on x 23.5, so they have to move together with the badge's centre.
        QPainterPath down = polygon({QPointF(22.2, 18.8), QPointF(24.8, 18.8), QPointF(24.8, 23.2), QPointF(27.5, 23.2),
                                     QPointF(23.5, 28), QPointF(19.5, 23.2), QPointF(22.2, 23.2)});
        p.fillPath(down, Qt::white);
    });
}

void drawRecent(QPainter& p)
{
    // A clock.
    const QPointF c(16, 16);
    QRadialGradient rim(c.x() - 4, c.y() - 4, 18);
    rim.setColorAt(0, kBlueLight);
    rim.setColorAt(1, kBlueDark);
    fillOutline(p, circle(c, 13.5), rim, kBlueDark.darker(120));
    fillOutline(p, circle(c, 10.5), vertical(QRectF(5, 5, 22, 22), Qt::white, kAlu2), kAlu4);
    p.setPen(pen(kOutline, 1.2));
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * M_PI / 6;
        // The marks are 30 degrees apart. Those at twelve, three, six and nine o'clock (i
        // divisible by 3) start further in and are 2.3 long, the others 1.
        const qreal inner = i % 3 == 0 ? 7.5 : 8.8;
        p.drawLine(QPointF(c.x() + inner * std::cos(a), c.y() + inner * std::sin(a)),
                   QPointF(c.x() + 9.8 * std::cos(a), c.y() + 9.8 * std::sin(a)));
    }
    p.setPen(pen(kAlu6, 2));
    p.drawLine(c, QPointF(16, 9));
    // The hands show four o'clock: the long one goes straight up by 7, the short one points about
    // 31 degrees below the horizontal.
    p.drawLine(c, QPointF(21, 19));
    p.fillPath(circle(c, 1.4), kRed);
}

void drawImportDirectory(QPainter& p)
{
    globe(p, QPointF(19.5, 12.5), 10.5);
    person(p, QPointF(11, 11), 1.0, kBlueLight, kBlue, kBlueDark);
}

void drawExportCSV(QPainter& p)
{
    page(p, QRectF(2.5, 2.5, 20, 26));
    // The table starts at y 9.5, below the folded corner, which ends at 8.5.
    grid(p, QRectF(5.5, 9.5, 14, 15), 3, 5);
    greenArrow(p, QPointF(14.5, 22.5), QPointF(31, 22.5));
}

void drawImportCSV(QPainter& p)
{
    page(p, QRectF(9.5, 2.5, 20, 26));
    grid(p, QRectF(12.5, 9.5, 14, 15), 3, 5);
    // The direction tells import from export: here the arrow starts outside the page and its head,
    // from x 11 to 18, lies on it. In the export icon it starts on the page and leaves it on the
    // right.
    greenArrow(p, QPointF(1, 22.5), QPointF(18, 22.5));
}

void drawDetailAdd(QPainter& p)
{
    QPainterPath plus;
    plus.setFillRule(Qt::WindingFill);
    plus.addRect(QRectF(4.5, 12.5, 23, 7));
    plus.addRect(QRectF(12.5, 4.5, 7, 23));
    // The merged outline matters here because it is stroked too: two separate bars would show the
    // lines of their edges across the middle.
    fillOutline(p, plus.simplified(), vertical(QRectF(4, 4, 24, 24), kGreenLight, kGreenDark), kGreenDark.darker(120));
}

void drawDetailDelete(QPainter& p)
{
    const QRectF bar(4.5, 12.5, 23, 7);
    fillOutline(p, roundedRect(bar, 1), vertical(bar, kRedLight, kRed), kRedDark);
}

void drawViewAll(QPainter& p)
{
    // A magnifying glass (the search field shows it).
    p.setPen(QPen(kAlu6, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(27.5, 27.5));
    // A second, narrower stroke over the dark one leaves a dark edge of 1 unit on both sides. The
    // handle starts at (19, 19), just on the rim of the glass, so the rim painted later covers its
    // end.
    p.setPen(QPen(kAlu4, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
    QRadialGradient lens(11, 10, 10);
    lens.setColorAt(0, QColor(255, 255, 255, 230));
    // The glass is partly transparent, so the colour of whatever the icon is shown on comes
    // through it.
    lens.setColorAt(1, QColor(0xb6, 0xd3, 0xf0, 200));
    QPainterPath glass = circle(QPointF(13, 13), 8.5);
    p.fillPath(glass, lens);
    p.strokePath(glass, QPen(kAlu6, 2.5));
    p.strokePath(circle(QPointF(13, 13), 8.5), QPen(kAlu3, 1));
}

void drawExpand(QPainter& p)
{
    // Lines of a list, the empty ones shown too, and a chevron opening downwards.
    for (int i = 0; i < 4; ++i) {
        // The rows are 5 apart, at y 3.5 to 18.5, and end at 22, which leaves the space from 24
        // down to the chevron. Those with an even i are coloured, the others white.
        const QRectF row(3.5, 3.5 + i * 5, 25, 3.5);
        if (i % 2 == 0)
            fillOutline(p, roundedRect(row, 0.8), vertical(row, kBlueLight, kBlue), kBlueDark);
        else
            fillOutline(p, roundedRect(row, 0.8), Qt::white, kAlu4);
    }
    QPainterPath chevron;
    chevron.moveTo(9, 24);
    chevron.lineTo(16, 29.5);
    chevron.lineTo(23, 24);
    p.strokePath(chevron, QPen(kGreenDark, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void drawPhone(QPainter& p) { handset(p, QPointF(15, 16.5), 1.15, kGreenLight, kGreen, kGreenDark); }

void drawSMS(QPainter& p)
{
    // A speech bubble with three dots.
    QPainterPath bubble;
    bubble.setFillRule(Qt::WindingFill);
    bubble.addRoundedRect(QRectF(2.5, 4.5, 27, 18), 6, 6);
    bubble.moveTo(8, 21);
    bubble.lineTo(6, 28.5);
    bubble.lineTo(14, 21.5);
    // The tail begins at y 21, inside the bubble, whose lower edge is at 22.5. Merging the two
    // removes that edge between them, so the outline runs round bubble and tail as one line.
    bubble = bubble.simplified();
    fillOutline(p, bubble, vertical(QRectF(2, 4, 28, 25), Qt::white, kAlu2), kAlu4);
    for (qreal x : {10.0, 16.0, 22.0})
        p.fillPath(circle(QPointF(x, 13.5), 2), kBlue);
}

void drawMail(QPainter& p) { envelope(p, QRectF(2.5, 7.5, 27, 18)); }

void drawProcess(QPainter& p)
{
    drawGear(p, QPointF(14, 14), 11.5);
    checkBadge(p, QPointF(23.5, 23.5), 7.5);
}

void drawIPPhone(QPainter& p)
{
    // A desk phone: the base with its keys and the handset lying on it.
    QPainterPath base = polygon({QPointF(4.5, 29.5), QPointF(7.5, 13.5), QPointF(24.5, 13.5), QPointF(27.5, 29.5)});
    fillOutline(p, base, vertical(QRectF(4, 13, 24, 17), kAlu2, kAlu4), kOutline);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.fillRect(QRectF(11 + col * 4, 17 + row * 3.8, 2.4, 2.2), kAlu6);
    QPainterPath receiver;
    // The handset is one closed outline, symmetrical about x 16. Its ends come down to y 12, just
    // above the base, which begins at 13.5.
    receiver.moveTo(3, 10);
    receiver.cubicTo(3, 4, 7, 3.5, 16, 3.5);
    receiver.cubicTo(25, 3.5, 29, 4, 29, 10);
    receiver.lineTo(24, 12);
    receiver.cubicTo(23, 9, 20, 8.5, 16, 8.5);
    receiver.cubicTo(12, 8.5, 9, 9, 8, 12);
    receiver.closeSubpath();
    fillOutline(p, receiver, vertical(QRectF(3, 3, 26, 9), QColor(0x55, 0x57, 0x53), kAlu6), Qt::black);
}

void drawPhoneCall(QPainter& p)
{
    handset(p, QPointF(12, 18), 1.0, kGreenLight, kGreen, kGreenDark);
    // Sound waves.
    p.setPen(QPen(kGreenDark, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc counts angles in sixteenths of a degree, hence the factor 16. Both waves are centred
    // on (18, 12) and run from 20 degrees below three o'clock anticlockwise up to twelve.
    for (qreal r : {5.0, 9.0})
        p.drawArc(QRectF(18 - r, 12 - r, 2 * r, 2 * r), -20 * 16, 110 * 16);
}

void drawPC(QPainter& p)
{
    // A desktop computer: monitor and stand.
    const QRectF monitor(2.5, 3.5, 27, 19);
    fillOutline(p, roundedRect(monitor, 1.5), vertical(monitor, kAlu2, kAlu4), kOutline);
    QRectF screen(5, 6, 22, 14);
    QLinearGradient g(screen.topLeft(), screen.bottomRight());
    g.setColorAt(0, QColor(0xcf, 0xe3, 0xf7));
    g.setColorAt(1, kBlue);
    p.fillRect(screen, g);
    p.fillRect(QRectF(13, 22.5, 6, 4), kAlu4);
    const QRectF foot(8.5, 26.5, 15, 3);
    fillOutline(p, roundedRect(foot, 1), vertical(foot, kAlu2, kAlu4), kOutline);
}

void drawMobile(QPainter& p) { mobile(p, QRectF(8.5, 2.5, 15, 27)); }

void drawMobileLocked(QPainter& p)
{
    mobile(p, QRectF(5.5, 2.5, 15, 27));
    padlock(p, QRectF(17.5, 17.5, 12, 12));
}

void drawMobileNew(QPainter& p)
{
    mobile(p, QRectF(8.5, 4.5, 15, 26));
    star(p, QPointF(24, 8), 7, 3);
}

void drawFolderClosed(QPainter& p) { folder(p, false); }
void drawFolderOpen(QPainter& p) { folder(p, true); }

void drawGroupFolder(QPainter& p, bool open)
{
    folder(p, open, QColor(0xc8, 0xd6, 0x7a), QColor(0xa0, 0xb0, 0x40), QColor(0x5a, 0x66, 0x14));
}

void drawDocument(QPainter& p)
{
    page(p, QRectF(6.5, 3.5, 19, 25));
    textLines(p, 9.5, 22.5, 11.5, 6);
}

void drawEmpty(QPainter& p)
{
    // The place of an entry not yet read: a dashed outline.
    QPen dashed(kAlu4, 1, Qt::DashLine);
    p.setPen(dashed);
    // drawRect would fill with the current brush too; without one, the inside stays transparent.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(7.5, 4.5, 17, 23));
}

void drawExecutable(QPainter& p)
{
    page(p, QRectF(4.5, 3.5, 19, 25));
    drawGear(p, QPointF(20, 20), 9);
}

void drawUnknown(QPainter& p)
{
    page(p, QRectF(6.5, 3.5, 19, 25));
    questionSign(p, QPointF(16, 17), 13, kAlu4);
}

void drawGlobe(QPainter& p) { globe(p, QPointF(16, 16), 13.5); }

void drawUser(QPainter& p) { person(p, QPointF(16, 4.5), 1.3, kBlueLight, kBlue, kBlueDark); }

void drawGroup(QPainter& p)
{
    // The person at the back is drawn first, so that the one in front overlaps it.
    person(p, QPointF(21, 3.5), 1.05, QColor(0xad, 0x7f, 0xa8), QColor(0x75, 0x50, 0x7b), QColor(0x5c, 0x35, 0x66));
    person(p, QPointF(11.5, 8.5), 1.15, kBlueLight, kBlue, kBlueDark);
}

// A directory entry: a small card, locked when it can only be read.
void drawNode(QPainter& p, bool writable)
{
    card(p, QRectF(2.5, 5.5, 24, 19));
    if (writable) {
        p.save();
        // As in drawEdit, the origin is the point of the pencil and x runs along it. This one is
        // 12 long, so its far end is near (28.7, 14.8).
        p.translate(21, 24);
        p.rotate(-50);
        const QRectF body(3, -1.8, 9, 3.6);
        fillOutline(p, roundedRect(body, 0.5), vertical(body, kOrangeLight, kOrange), kOrangeDark);
        fillOutline(p, polygon({QPointF(3, -1.8), QPointF(0, 0), QPointF(3, 1.8)}), QColor(0xf0, 0xd0, 0xa0), kBrownDark);
        p.restore();
    } else {
        padlock(p, QRectF(19.5, 18.5, 10, 11));
    }
}

void drawDirectoryDisconnect(QPainter& p) { drawDisconnect(p); }

void drawCheck(QPainter& p, QColor colour, QColor dark)
{
    QPainterPath tick;
    tick.moveTo(5, 17);
    tick.lineTo(12.5, 24.5);
    tick.lineTo(27, 7.5);
    p.strokePath(tick, QPen(dark, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick is stroked twice along the same path, 7 wide and then 4.5, which leaves a dark
    // border of 1.25 all round without building an outline.
    p.strokePath(tick, QPen(colour, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void drawCross(QPainter& p, QColor colour, QColor dark)
{
    // The width is the outer loop on purpose: both dark strokes come first, then both light ones.
    // Finishing one line before the other would draw the second line's dark border across the
    // first at the crossing.
    for (qreal w : {7.0, 4.5}) {
        p.setPen(QPen(w > 5 ? dark : colour, w, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 7), QPointF(25, 25));
        p.drawLine(QPointF(25, 7), QPointF(7, 25));
    }
}

void drawWarning(QPainter& p)
{
    // A warning triangle with its exclamation mark.
    QPainterPath t = polygon({QPointF(16, 3), QPointF(30, 28.5), QPointF(2, 28.5)});
    fillOutline(p, t, vertical(QRectF(2, 3, 28, 26), kOrangeLight, kOrange), kOrangeDark, 1.5);
    p.fillPath(roundedRect(QRectF(14.5, 10.5, 3, 10), 1.5), kAlu6);
    p.fillPath(circle(QPointF(16, 24.2), 1.7), kAlu6);
}

// The sync directions: an arrow (a half one when only some records go), equal, unequal,
// nothing.
void drawSyncArrow(QPainter& p, bool right, bool half)
{
    // For a full arrow `right` merely swaps the two ends. It is 26 long, so its head of 10 leaves
    // a shaft of 16.
    const QPointF a(3, 16), b(29, 16);
    if (!half) {
        blueArrow(right ? a : b, right ? b : a, p);
        return;
    }
    // Records merged: an arrow each way, the one of the newer side drawn full.
    arrow(p, right ? QPointF(3, 11) : QPointF(29, 11), right ? QPointF(29, 11) : QPointF(3, 11), 5, 11, 7, kBlueLight,
          kBlue, kBlueDark);
    // The arrow back is thin and grey and 19 long against the 26 of the blue one, so the blue one
    // gives the direction at a glance.
    arrow(p, right ? QPointF(29, 22) : QPointF(3, 22), right ? QPointF(10, 22) : QPointF(22, 22), 3, 7, 5, kAlu2, kAlu3,
          kAlu4);
}

void drawEqual(QPainter& p)
{
    for (qreal y : {9.5, 18.5}) {
        const QRectF bar(5.5, y, 21, 5);
        fillOutline(p, roundedRect(bar, 1.2), vertical(bar, kGreenLight, kGreen), kGreenDark);
    }
}

void drawUnequal(QPainter& p)
{
    for (qreal y : {9.5, 18.5}) {
        const QRectF bar(5.5, y, 21, 5);
        fillOutline(p, roundedRect(bar, 1.2), vertical(bar, kRedLight, kRed), kRedDark);
    }
    p.setPen(QPen(kRedDark, 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 4), QPointF(12, 28));
}

void drawDont(QPainter& p)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(16, 16), 12.5, 12.5);
    ring.addEllipse(QPointF(16, 16), 9, 9);
    ring.setFillRule(Qt::OddEvenFill);
    fillOutline(p, ring, vertical(QRectF(3, 3, 26, 26), kAlu3, kAlu4), kOutline);
    p.setPen(QPen(kAlu4, 3.6, Qt::SolidLine, Qt::FlatCap));
    // The bar's ends are about 9.05 from the centre, just where the ring's inner edge is. With
    // flat caps it meets the ring without crossing it.
    p.drawLine(QPointF(9.6, 22.4), QPointF(22.4, 9.6));
}

// The first field is the name of the image written, so it has to be unique: a later entry with the
// same name would overwrite the earlier file. Several names may share a drawing, and the lambdas
// bind the extra arguments of functions that take more than a painter.
const Picture kPictures[] = {
    // The main window's commands.
    {"new", drawNew},
    {"open", drawOpen},
    {"save", drawSave},
    {"print", drawPrint},
    {"exportcsv", drawExportCSV},
    {"importcsv", drawImportCSV},
    {"exchange", drawImportDirectory},
    {"exit", drawExit},
    {"cut", drawCut},
    {"copy", drawCopy},
    {"paste", drawPaste},
    {"edit", drawEdit},
    {"add", drawAdd},
    {"reactivate", drawReactivate},
    {"connect", drawConnect},
    {"disconnect", drawDisconnect},
    {"syncpda", drawSync},
    {"device", drawDevice},
    {"recycle", drawRecycle},
    {"play", drawFirst},
    {"next", drawNext},
    {"previous", drawPrevious},
    {"sort", drawSort},
    {"password", drawPassword},
    {"install", drawInstall},
    {"help", drawHelp},
    {"about", drawAbout},
    {"settings0", drawSettings},
    {"update", drawUpdate},
    {"recent", drawRecent},
    // The record editor's and the login profiles' tool buttons, the search field.
    {"detail_add", drawDetailAdd},
    {"detail_delete", drawDetailDelete},
    {"detail_save", drawSave},
    {"detail_exit", drawExit},
    {"detail_viewall", drawViewAll},
    {"expand", drawExpand},
    {"phone", drawPhone},
    {"sms", drawSMS},
    {"mail", drawMail},
    {"process", drawProcess},
    // Devices, folders, directory entries, telephony, sync and import states.
    {"ipphone", drawIPPhone},
    {"phonecall", drawPhoneCall},
    {"sync_pc", drawPC},
    {"sync_pda", drawMobile},
    {"device_iphone", drawMobile},
    {"device_iphone_lock", drawMobileLocked},
    {"device_iphone_new", drawMobileNew},
    {"dir_document", drawDocument},
    {"dir_empty", drawEmpty},
    {"dir_executable", drawExecutable},
    {"dir_folder_closed", drawFolderClosed},
    {"dir_folder_open", drawFolderOpen},
    {"dir_unknown", drawUnknown},
    {"pds_folder_closed", drawFolderClosed},
    {"pds_folder_open", drawFolderOpen},
    {"pds_folder_gclosed", [](QPainter& p) { drawGroupFolder(p, false); }},
    {"pds_folder_gopen", [](QPainter& p) { drawGroupFolder(p, true); }},
    {"pds_globe", drawGlobe},
    {"pds_user", drawUser},
    {"pds_group", drawGroup},
    {"pds_node_ro", [](QPainter& p) { drawNode(p, false); }},
    {"pds_node_rw", [](QPainter& p) { drawNode(p, true); }},
    {"pds_disconnect", drawDirectoryDisconnect},
    {"pass_import", [](QPainter& p) { drawCheck(p, kGreen, kGreenDark); }},
    {"pass_mandatory", drawWarning},
    {"pass_skip", [](QPainter& p) { drawCross(p, kAlu3, kAlu4); }},
    {"sync_left", [](QPainter& p) { drawSyncArrow(p, false, false); }},
    {"sync_right", [](QPainter& p) { drawSyncArrow(p, true, false); }},
    {"sync_halfleft", [](QPainter& p) { drawSyncArrow(p, false, true); }},
    {"sync_halfright", [](QPainter& p) { drawSyncArrow(p, true, true); }},
    {"sync_even", drawEqual},
    {"sync_odd", drawUnequal},
    {"sync_dont", drawDont},
};

void savePicture(const QString& dir, const Picture& picture, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. They are cleared first because the drawings leave much of
    // the grid untouched.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawings use 32 units whatever the size: at 64 pixels each unit becomes 2. The divisor
    // is written 32.0 because an integer division would give 0 for sizes below 32.
    p.scale(size / 32.0, size / 32.0);
    picture.draw(p);
    // The painter has to be finished before the image is saved, so that the drawing is complete
    // and the image is no longer in use.
    p.end();
    img.save(dir + "/" + picture.name + ".png");
}

// ---------------------------------------------------------------------------------------
// Tiles for the kinds of field and the like

struct Tile {
    const char* name;
    const char* glyph;  // UTF-8 text drawn on the tile
    unsigned colour;    // tile colour 0xRRGGBB
};

const Tile kTiles[] = {
    {"type_void", "\u2205", 0x95a5a6},    {"type_number", "#", 0x2e86c1},    {"type_date", "\u2637", 0xca6f1e},
    {"type_phone", "\u260e", 0x28b463},   {"type_binary", "01", 0x566573},  {"type_string", "Aa", 0x884ea0},
    {"type_boolean", "\u2713", 0x17a589}, {"type_masked", "**", 0x943126},  {"type_float", ".5", 0x2874a6},
    {"type_email", "@", 0xd68910},        {"type_invalid", "!", 0xc0392b},  {"type_add", "\u21b3", 0x7f8c8d},
    {"s", "S", 0x3a7bd5},
};

void drawTile(QPainter& p, const QRectF& r, unsigned colour, const QString& glyph)
{
    // The table's colours have no alpha, so the top byte is set to opaque here.
    QColor base(QRgb(0xff000000 | colour));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(115));
    QPainterPath path;
    // The tile is set in by 1 pixel on each side to leave room for its border. The corner radius
    // is a fifth of the size, 6.4 at 32 pixels.
    path.addRoundedRect(r.adjusted(1, 1, -1, -1), r.width() / 5, r.height() / 5);
    p.fillPath(path, g);
    p.setPen(QPen(base.darker(160), 1));
    // drawPath would also fill with the painter's brush. The callers pass a fresh painter, which
    // has none, so the gradient below stays visible.
    p.drawPath(path);
    QFont f("DejaVu Sans");
    f.setBold(true);
    // A glyph of two characters gets a smaller font to fit the width: at 32 pixels it is 16 high,
    // a single one 21 (21.76 cut to a whole number). An empty glyph leaves the tile bare.
    f.setPixelSize(int(r.height() * (glyph.size() > 1 ? 0.5 : 0.68)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, glyph);
}

void saveTile(const QString& dir, const Tile& tile, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawTile(p, QRectF(0, 0, size, size), tile.colour, QString::fromUtf8(tile.glyph));
    p.end();
    img.save(dir + "/" + tile.name + ".png");
}

// ---------------------------------------------------------------------------------------
// The application icon and the backgrounds

void quill(QPainter& p, const QRectF& r, QColor c)
{
    // Two curves form the feather: up from the quill's point at the lower left to the tip at the
    // upper right, and back along the other side. The second ends where the first began, so the
    // shape is closed.
    QPainterPath feather;
    feather.moveTo(r.left() + r.width() * 0.15, r.bottom() - r.height() * 0.1);
    feather.cubicTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.4, r.left() + r.width() * 0.6,
                    r.top() + r.height() * 0.1, r.right() - r.width() * 0.1, r.top() + r.height() * 0.05);
    feather.cubicTo(r.right() - r.width() * 0.2, r.top() + r.height() * 0.45, r.left() + r.width() * 0.5,
                    r.top() + r.height() * 0.7, r.left() + r.width() * 0.15, r.bottom() - r.height() * 0.1);
    p.fillPath(feather, c);
}

void background(const QString& path, int w, int h, QColor a, QColor b, const QString& title, bool big)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // No clearing is needed here, unlike for the icons: the gradient of two opaque colours covers
    // the whole image.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    // The glow fades to fully transparent white at its radius and stays so beyond, which leaves
    // the corners unchanged. At 640 x 400 it is centred on (448, 140) with a radius of 320.
    QRadialGradient glow(w * 0.7, h * 0.35, h * 0.8);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    // The feather is sized by the height alone but placed by the width. At 600 x 280 it fits; in
    // the square and upright images it runs past the right edge and is cut there.
    quill(p, QRectF(w * 0.62, h * 0.12, h * 0.8, h * 0.8), QColor(255, 255, 255, 110));
    if (!title.isEmpty()) {
        QFont f("DejaVu Serif");
        // The division is in whole numbers. The two titled images get nearly the same letters this
        // way: 400 / 7 is 57 pixels and 280 / 5 is 56. `big` has no effect without a title.
        f.setPixelSize(big ? h / 7 : h / 5);
        f.setItalic(true);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(w * 0.06, h * 0.55, w * 0.6, h * 0.35), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    p.end();
    img.save(path);
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before text is drawn, because Qt's font handling depends
    // on it.
    QGuiApplication app(argc, argv);
    // The folder is the first argument; the default is relative to the current directory, which is
    // then expected to be the root of the project.
    const QString dir = argc > 1 ? argv[1] : "Resources";
    for (const Picture& picture : kPictures)
        savePicture(dir, picture, 32);
    for (const Tile& tile : kTiles)
        saveTile(dir, tile, 32);
    // Application icon in two sizes.
    for (int size : {24, 256}) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The empty glyph makes drawTile paint just the tile. It has to come before the quill,
        // which lies on top.
        drawTile(p, QRectF(0, 0, size, size), 0x5b2c6f, QString());
        quill(p, QRectF(size * 0.12, size * 0.1, size * 0.78, size * 0.8), QColor(255, 255, 255, 230));
        p.end();
        // The file name depends on the size: 24 has its own, and any other size goes to
        // quillbox.png, so a third size in the list would overwrite the large icon.
        img.save(dir + (size == 24 ? "/quillbox_24x24.png" : "/quillbox.png"));
    }
    background(dir + "/background_blur.png", 640, 400, QColor(232, 226, 240), QColor(196, 206, 226), "Quillbox", true);
    background(dir + "/aboutBKGND.png", 600, 280, QColor(236, 228, 214), QColor(214, 200, 226), "Quillbox", false);
    // The empty title leaves the text out. These banners and the two upright images below share
    // their starting colours in pairs, by the prefix of their names.
    background(dir + "/csvwbanner.png", 64, 64, QColor(46, 158, 91), QColor(22, 100, 60), QString(), false);
    background(dir + "/pdsiwbanner.png", 64, 64, QColor(123, 82, 171), QColor(70, 40, 120), QString(), false);
    background(dir + "/csvwwatermrk.png", 160, 320, QColor(46, 158, 91), QColor(200, 230, 210), QString(), false);
    background(dir + "/pdsiwwatermrk.png", 160, 320, QColor(123, 82, 171), QColor(220, 210, 236), QString(), false);
    return 0;
}
