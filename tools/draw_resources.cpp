// Draws the icons and backgrounds of Resources/ (run once by hand, not part of the build):
//   g++ -std=c++17 -fPIC tools/draw_resources.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/draw
//   QT_QPA_PLATFORM=offscreen /tmp/draw Resources
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

struct Icon {
    const char* name;
    const char* glyph;  // UTF-8 text drawn on the tile
    unsigned colour;    // tile colour 0xRRGGBB
};

static const Icon kIcons[] = {
    {"new", "\u2605", 0x3a7bd5}, {"open", "\u25a4", 0xe0a030}, {"save", "\u25bc", 0x3a7bd5},
    {"exportcsv", "\u21e5", 0x2e9e5b}, {"importcsv", "\u21e4", 0x2e9e5b}, {"exchange", "\u2637", 0x7b52ab},
    {"exit", "\u2716", 0xc0392b}, {"cut", "\u2702", 0x555555}, {"copy", "\u2750", 0x555555},
    {"paste", "\u21a7", 0x555555}, {"edit", "\u270e", 0xd35400}, {"add", "+", 0x27ae60},
    {"reactivate", "\u21ba", 0x16a085}, {"connect", "\u21c4", 0x2980b9}, {"disconnect", "\u2715", 0x7f8c8d},
    {"syncpda", "\u21bb", 0x2980b9}, {"device", "\u2630", 0x34495e}, {"recycle", "\u267b", 0x27ae60},
    {"play", "\u25b6", 0x2c3e50}, {"next", "\u25b7", 0x2c3e50}, {"previous", "\u25c1", 0x2c3e50},
    {"sort", "\u21c5", 0x8e44ad}, {"password", "\u2731", 0xb7950b}, {"install", "\u2b07", 0x1abc9c},
    {"help", "?", 0x2471a3}, {"about", "i", 0x2471a3}, {"print", "\u2328", 0x616a6b},
    {"settings0", "\u2699", 0x5d6d7e}, {"update", "\u27f3", 0x229954}, {"recent", "\u21b6", 0xa04000},
    {"type_void", "\u2205", 0x95a5a6}, {"type_number", "#", 0x2e86c1}, {"type_date", "\u2637", 0xca6f1e},
    {"type_phone", "\u260e", 0x28b463}, {"type_binary", "01", 0x566573}, {"type_string", "Aa", 0x884ea0},
    {"type_boolean", "\u2713", 0x17a589}, {"type_masked", "**", 0x943126}, {"type_float", ".5", 0x2874a6},
    {"type_email", "@", 0xd68910}, {"type_invalid", "!", 0xc0392b}, {"type_add", "\u21b3", 0x7f8c8d},
    {"detail_add", "+", 0x27ae60}, {"detail_delete", "\u2212", 0xc0392b}, {"detail_exit", "\u2715", 0x7f8c8d},
    {"detail_save", "\u2713", 0x3a7bd5}, {"detail_viewall", "\u2261", 0x5d6d7e}, {"device_iphone", "\u25af", 0x34495e},
    {"device_iphone_lock", "\u2731", 0x34495e}, {"device_iphone_new", "\u2605", 0x34495e},
    {"dir_document", "\u2263", 0x85929e}, {"dir_empty", "\u25a1", 0xaab7b8}, {"dir_executable", "\u2699", 0x85929e},
    {"dir_folder_closed", "\u25ac", 0xe0a030}, {"dir_folder_open", "\u25ad", 0xe0a030}, {"dir_unknown", "?", 0xaab7b8},
    {"expand", "\u25bc", 0x5d6d7e}, {"ipphone", "\u260f", 0x28b463}, {"mail", "\u2709", 0x2980b9},
    {"pass_import", "\u2713", 0x27ae60}, {"pass_mandatory", "!", 0xd68910}, {"pass_skip", "\u2715", 0x95a5a6},
    {"pds_disconnect", "\u2715", 0x7f8c8d}, {"pds_folder_closed", "\u25ac", 0xe0a030},
    {"pds_folder_gclosed", "\u25ac", 0x7d8a2e}, {"pds_folder_gopen", "\u25ad", 0x7d8a2e},
    {"pds_folder_open", "\u25ad", 0xe0a030}, {"pds_globe", "\u2641", 0x2471a3}, {"pds_group", "\u2687", 0x7b52ab},
    {"pds_node_ro", "\u25c7", 0x7f8c8d}, {"pds_node_rw", "\u25c6", 0x2e86c1}, {"pds_user", "\u263a", 0x7b52ab},
    {"phone", "\u260e", 0x28b463}, {"phonecall", "\u2706", 0x28b463}, {"process", "\u2732", 0x5d6d7e},
    {"s", "S", 0x3a7bd5}, {"sms", "\u2709", 0x16a085}, {"sync_dont", "\u2298", 0x95a5a6},
    {"sync_even", "=", 0x27ae60}, {"sync_halfleft", "\u21dc", 0x2980b9}, {"sync_halfright", "\u21dd", 0x2980b9},
    {"sync_left", "\u2190", 0x2980b9}, {"sync_odd", "\u2260", 0xc0392b}, {"sync_pc", "\u2302", 0x34495e},
    {"sync_pda", "\u25af", 0x34495e}, {"sync_right", "\u2192", 0x2980b9},
};

static void drawTile(QPainter& p, const QRectF& r, unsigned colour, const QString& glyph)
{
    QColor base(QRgb(0xff000000 | colour));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(115));
    QPainterPath path;
    path.addRoundedRect(r.adjusted(1, 1, -1, -1), r.width() / 5, r.height() / 5);
    p.fillPath(path, g);
    p.setPen(QPen(base.darker(160), 1));
    p.drawPath(path);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(int(r.height() * (glyph.size() > 1 ? 0.5 : 0.68)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, glyph);
}

static void saveIcon(const QString& dir, const Icon& icon, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawTile(p, QRectF(0, 0, size, size), icon.colour, QString::fromUtf8(icon.glyph));
    p.end();
    img.save(dir + "/" + icon.name + ".png");
}

static void quill(QPainter& p, const QRectF& r, QColor c)
{
    QPainterPath feather;
    feather.moveTo(r.left() + r.width() * 0.15, r.bottom() - r.height() * 0.1);
    feather.cubicTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.4, r.left() + r.width() * 0.6,
                    r.top() + r.height() * 0.1, r.right() - r.width() * 0.1, r.top() + r.height() * 0.05);
    feather.cubicTo(r.right() - r.width() * 0.2, r.top() + r.height() * 0.45, r.left() + r.width() * 0.5,
                    r.top() + r.height() * 0.7, r.left() + r.width() * 0.15, r.bottom() - r.height() * 0.1);
    p.fillPath(feather, c);
}

static void background(const QString& path, int w, int h, QColor a, QColor b, const QString& title, bool big)
{
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    QRadialGradient glow(w * 0.7, h * 0.35, h * 0.8);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    quill(p, QRectF(w * 0.62, h * 0.12, h * 0.8, h * 0.8), QColor(255, 255, 255, 110));
    if (!title.isEmpty()) {
        QFont f("DejaVu Serif");
        f.setPixelSize(big ? h / 7 : h / 5);
        f.setItalic(true);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(w * 0.06, h * 0.55, w * 0.6, h * 0.35), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    p.end();
    img.save(path);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QString dir = argc > 1 ? argv[1] : "Resources";
    for (const Icon& icon : kIcons)
        saveIcon(dir, icon, 32);
    // Application icon in two sizes.
    for (int size : {24, 256}) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawTile(p, QRectF(0, 0, size, size), 0x5b2c6f, QString());
        quill(p, QRectF(size * 0.12, size * 0.1, size * 0.78, size * 0.8), QColor(255, 255, 255, 230));
        p.end();
        img.save(dir + (size == 24 ? "/quillbox_24x24.png" : "/quillbox.png"));
    }
    background(dir + "/background_blur.png", 640, 400, QColor(232, 226, 240), QColor(196, 206, 226), "Quillbox", true);
    background(dir + "/aboutBKGND.png", 600, 280, QColor(236, 228, 214), QColor(214, 200, 226), "Quillbox", false);
    background(dir + "/csvwbanner.png", 64, 64, QColor(46, 158, 91), QColor(22, 100, 60), QString(), false);
    background(dir + "/pdsiwbanner.png", 64, 64, QColor(123, 82, 171), QColor(70, 40, 120), QString(), false);
    background(dir + "/csvwwatermrk.png", 160, 320, QColor(46, 158, 91), QColor(200, 230, 210), QString(), false);
    background(dir + "/pdsiwwatermrk.png", 160, 320, QColor(123, 82, 171), QColor(220, 210, 236), QString(), false);
    return 0;
}
