// The command icons are pictures of their commands (drawn by tools/draw_resources.cpp and
// looked at by eye): at least none is a plain tile with a sign on it, and no two commands of
// the main window share one.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// The icons of the main window's form, in the order of the form.
QStringList formIcons()
{
    QStringList icons;
    QFile ui(QStringLiteral(QB_SOURCE_DIR) + "/app/quillbox.ui");
    if (!ui.open(QIODevice::ReadOnly))
        return icons;
    QXmlStreamReader xml(&ui);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("normaloff")) {
            const QString path = xml.readElementText();
            if (!icons.contains(path))
                icons << path;
        }
    return icons;
}

// The share of the picture that is opaque: a tile fills nearly all of it.
double coverage(const QImage& image)
{
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ++opaque;
    return double(opaque) / (image.width() * image.height());
}

}  // namespace

TEST(Icons, CommandIconsArePicturesNotTiles)
{
    QStringList icons = formIcons();
    ASSERT_GE(icons.size(), 29);
    const int formCount = icons.size();
    // The tool buttons of the record editor and of the login profiles, and the search field.
    for (const char* name : {"detail_add", "detail_delete", "detail_save", "detail_exit", "detail_viewall", "expand",
                             "phone", "sms", "mail", "process"})
        icons << QString(":/Quillbox/Resources/%1.png").arg(name);

    QMap<QByteArray, QString> seen;
    for (int i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(icons[i].toStdString());
        const QImage image = QImage(icons[i]).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_LT(coverage(image), 0.75) << "a filled tile, not a picture";
        if (i < formCount) {
            const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
            EXPECT_FALSE(seen.contains(pixels)) << "the same picture as " << seen.value(pixels).toStdString();
            seen.insert(pixels, icons[i]);
        }
    }
}
