// Draws the start-up picture of Pelnor (519 x 316 pixels, 16 colours) and
// writes it as a PNG: the program's name, its title and a stylised serial
// line between two DB-9 connectors. Built and run by make_startup_picture.sh.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kWidth = 519;
constexpr int kHeight = 316;

// The shell is a trapezoid around centre, 68 pixels wide at the top, 52 at the bottom and 32 high.
// The painter keeps the pen and brush set here, so the caller must choose its own pen before
// drawing on.
void DrawConnector(QPainter& painter, QPointF centre) {
    QPainterPath shell;
    shell.moveTo(centre + QPointF(-34, -16));
    shell.lineTo(centre + QPointF(34, -16));
    shell.lineTo(centre + QPointF(26, 16));
    shell.lineTo(centre + QPointF(-26, 16));
    shell.closeSubpath();
    painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 2));
    painter.setBrush(QColor(0x00, 0x00, 0x80));
    painter.drawPath(shell);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xFF, 0x00));
    for (int i = 0; i < 5; ++i) painter.drawEllipse(centre + QPointF(-22 + i * 11, -6), 3, 3);
    // Starting at -16.5 instead of -22 puts these four pins midway between the five above: -16.5
    // lies between -22 and -11.
    for (int i = 0; i < 4; ++i) painter.drawEllipse(centre + QPointF(-16.5 + i * 11, 7), 3, 3);
}

// Later drawing covers earlier drawing, so the background and bands come first and the text last.
// The picture is painted in full RGB and reduced to the palette only at the end.
QImage DrawPicture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    // Without antialiasing the shapes keep their exact colours, with no blended edge pixels for
    // the palette step to alter.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(image.rect(), QColor(0x00, 0x00, 0x80));
    painter.fillRect(QRect(0, 0, kWidth, 64), QColor(0x00, 0x80, 0x80));
    painter.fillRect(QRect(0, kHeight - 40, kWidth, 40), QColor(0x00, 0x80, 0x80));
    painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 2));
    // A drawn rectangle ends at x + width, here 6 + 506 = 512, which is 6 short of the last
    // column, 518, and so matches the left margin.
    painter.drawRect(QRect(6, 6, kWidth - 13, kHeight - 13));

    QFont nameFont(QStringLiteral("Noto Sans CJK JP"));
    nameFont.setPixelSize(72);
    nameFont.setBold(true);
    painter.setFont(nameFont);
    // The grey copy is a shadow, 4 pixels right of and below the white one, and must be drawn
    // first to lie beneath it.
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawText(QRect(4, 70, kWidth, 90), Qt::AlignCenter, QStringLiteral("Pelnor"));
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    painter.drawText(QRect(0, 66, kWidth, 90), Qt::AlignCenter, QStringLiteral("Pelnor"));

    QFont titleFont(QStringLiteral("Noto Sans CJK JP"));
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(QColor(0xFF, 0xFF, 0x00));
    painter.drawText(QRect(0, 12, kWidth, 44), Qt::AlignCenter,
                     QString::fromUtf8("【ＲＳ２３２Ｃ汎用シュミレータ】"));

    // The line: two connectors and the bytes travelling between them.
    DrawConnector(painter, QPointF(70, 200));
    DrawConnector(painter, QPointF(kWidth - 70, 200));
    painter.setPen(QPen(QColor(0x00, 0xFF, 0x00), 3));
    // The ends meet the connectors' widest extent: 70 + 34 = 104 on the left, and the mirror of
    // that on the right. The two lines run 6 pixels above and below the connector centre at y =
    // 200.
    painter.drawLine(QPointF(104, 194), QPointF(kWidth - 104, 194));
    painter.setPen(QPen(QColor(0xFF, 0x00, 0x00), 3));
    painter.drawLine(QPointF(104, 206), QPointF(kWidth - 104, 206));
    QFont byteFont(QStringLiteral("Noto Sans Mono CJK JP"));
    byteFont.setPixelSize(13);
    painter.setFont(byteFont);
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    painter.drawText(QRect(104, 166, kWidth - 208, 24), Qt::AlignCenter,
                     QStringLiteral("0x02(STX)  0x41(A)  0x03(ETX)  →"));
    // This box starts at y = 210, just under the red line at 206, as the one above ends at 190,
    // just over the green line at 194.
    painter.drawText(QRect(104, 210, kWidth - 208, 24), Qt::AlignCenter,
                     QStringLiteral("←  0x06(ACK)"));

    QFont footFont(QStringLiteral("Noto Sans CJK JP"));
    footFont.setPixelSize(15);
    painter.setFont(footFont);
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    painter.drawText(QRect(0, kHeight - 40, kWidth, 40), Qt::AlignCenter,
                     QString::fromUtf8("シーケンスで回線の相手側を再現します"));
    // Painting has to be finished before the image is read for the conversion below.
    painter.end();

    // Sixteen colours, as the picture has always had.
    QList<QRgb> palette = {
        qRgb(0, 0, 0),          qRgb(0x80, 0, 0),    qRgb(0, 0x80, 0),    qRgb(0x80, 0x80, 0),
        qRgb(0, 0, 0x80),       qRgb(0x80, 0, 0x80), qRgb(0, 0x80, 0x80), qRgb(0xC0, 0xC0, 0xC0),
        qRgb(0x80, 0x80, 0x80), qRgb(0xFF, 0, 0),    qRgb(0, 0xFF, 0),    qRgb(0xFF, 0xFF, 0),
        qRgb(0, 0, 0xFF),       qRgb(0xFF, 0, 0xFF), qRgb(0, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF)};
    // ThresholdDither takes the closest palette entry for each pixel instead of mixing dots. The
    // colours set above are all in the palette, so flat areas come through unchanged and only
    // blended pixels, such as smoothed text edges, move.
    return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while the application object is constructed, so this must come first;
    // it lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text drawing needs this object to exist. It also removes the options Qt recognises from argc
    // and argv, so the count below covers what remains.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_startup_picture OUTPUT.png\n");
        return 2;
    }
    const QImage picture = DrawPicture();
    // The format is named explicitly, so the output is PNG whatever the file's extension.
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
