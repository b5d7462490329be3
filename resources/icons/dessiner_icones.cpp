// Draws the main window's button pictures at 32 and 64 pixels, and the program's own
// icon at the usual sizes of the desktop's icon theme (planorama-<size>.png).
// g++ -std=c++20 -fPIC dessiner_icones.cpp $(pkg-config --cflags --libs Qt6Gui) -o dessiner
// QT_QPA_PLATFORM=offscreen ./dessiner <folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

const QColor Encre(40, 50, 70);
const QColor Papier(250, 250, 245);
const QColor Bleu(45, 110, 190);
const QColor Vert(40, 150, 80);
const QColor Rouge(200, 50, 40);
const QColor Jaune(240, 190, 50);
const QColor Gris(140, 145, 155);

QPen trait(const QColor& c, qreal l = 3) { return QPen(c, l, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Leaves the pen and brush set to ink and paper, so anything drawn next without its own pen and
// brush uses them.
void feuille(QPainter& p, QRectF r)
{
    p.setPen(trait(Encre, 2.5));
    p.setBrush(Papier);
    p.drawRoundedRect(r, 2, 2);
}

// Draws n grey rules: the first sits 10 units below the top, the rest 8 apart, each inset 7 from
// both sides. For the rect (10, 4, 40, 54) and n = 2, the rules sit at y = 14 and y = 22 and run
// from x = 17 to x = 43. Nothing checks that they fit inside r.
void lignes(QPainter& p, QRectF r, int n)
{
    p.setPen(trait(Gris, 3));
    for (int i = 0; i < n; ++i) {
        const qreal y = r.top() + 10 + i * 8;
        p.drawLine(QPointF(r.left() + 7, y), QPointF(r.right() - 7, y));
    }
}

// The circle spans 6 to 58 on both axes, and the glyph is centred in that same square. The font's
// pixel size is scaled as well: 38 units becomes 19 pixels at 32.
void texteRond(QPainter& p, const QColor& fond, const QString& texte)
{
    p.setPen(trait(fond.darker(130), 3));
    p.setBrush(fond);
    p.drawEllipse(QRectF(6, 6, 52, 52));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(38);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(6, 6, 52, 52), Qt::AlignCenter, texte);
}

// The order matters. The waiting sheet (y 6 to 28) goes first so the body (from y 26) hides its
// lower edge. The printed sheet (y 40 to 58) goes last so it shows in front of the body.
void imprimante(QPainter& p)
{
    feuille(p, QRectF(18, 6, 28, 22));
    p.setPen(trait(Encre, 2.5));
    p.setBrush(QColor(200, 205, 215));
    p.drawRoundedRect(QRectF(6, 26, 52, 22), 4, 4);
    feuille(p, QRectF(16, 40, 32, 18));
    p.setPen(trait(Gris, 2.5));
    p.drawLine(QPointF(21, 47), QPointF(43, 47));
    p.drawLine(QPointF(21, 53), QPointF(37, 53));
    p.setPen(Qt::NoPen);
    p.setBrush(Vert);
    p.drawEllipse(QPointF(50, 33), 3, 3);
}

// Builds a 16-point outline, stepping π/8 around the centre, with points alternating between
// radius r and 0.72·r. Each point becomes a short flat edge from −0.18 to +0.18 radians, so teeth
// and gaps have flat tops. With r = 27, tips sit at 27 and roots at 19.44.
void engrenage(QPainter& p, QPointF c, qreal r, const QColor& couleur)
{
    QPainterPath roue;
    const int dents = 8;
    for (int i = 0; i < dents * 2; ++i) {
        const qreal a = i * M_PI / dents;
        const qreal ray = (i % 2) ? r * 0.72 : r;
        const QPointF pt(c.x() + ray * std::cos(a - 0.18), c.y() + ray * std::sin(a - 0.18));
        const QPointF pt2(c.x() + ray * std::cos(a + 0.18), c.y() + ray * std::sin(a + 0.18));
        if (i == 0)
            roue.moveTo(pt);
        else
            roue.lineTo(pt);
        roue.lineTo(pt2);
    }
    roue.closeSubpath();
    // The hub is a separate subpath of radius 0.3·r. Under the odd-even rule, points inside both
    // the wheel and the hub count twice, so the hub is left unfilled as a hole.
    roue.addEllipse(c, r * 0.3, r * 0.3);
    roue.setFillRule(Qt::OddEvenFill);
    p.setPen(trait(couleur.darker(140), 2));
    p.setBrush(couleur);
    p.drawPath(roue);
}

// save and restore keep the rotation and the pen and brush from leaking into later drawing on the
// same painter.
void punaise(QPainter& p, bool plantee)
{
    p.save();
    if (!plantee) {
        // Translating to the centre, rotating, and translating back turns the pin by −45° about
        // (32, 32) rather than about the origin.
        p.translate(32, 32);
        p.rotate(-45);
        p.translate(-32, -32);
    }
    p.setPen(trait(Encre, 3));
    // The needle runs from y 40 to 60, just below the pin's base. All three red shapes then share
    // the ink pen set here.
    p.drawLine(QPointF(32, 40), QPointF(32, 60));
    p.setBrush(Rouge);
    p.drawRoundedRect(QRectF(20, 6, 24, 10), 3, 3);
    p.drawRect(QRectF(25, 16, 14, 16));
    p.drawRoundedRect(QRectF(14, 32, 36, 8), 3, 3);
    p.restore();
}

using Dessin = std::function<void(QPainter&)>;

// Built once on first call. Each name is the file stem main saves the picture under.
const QList<QPair<QString, Dessin>>& dessins()
{
    static const QList<QPair<QString, Dessin>> liste = {
        {QStringLiteral("rapports"),
         [](QPainter& p) {
             feuille(p, QRectF(10, 4, 40, 54));
             lignes(p, QRectF(10, 4, 40, 54), 2);
             p.setPen(Qt::NoPen);
             p.setBrush(Bleu);
             p.drawRect(QRectF(17, 38, 7, 14));
             p.setBrush(Vert);
             p.drawRect(QRectF(27, 30, 7, 22));
             p.setBrush(Rouge);
             p.drawRect(QRectF(37, 42, 7, 10));
         }},
        {QStringLiteral("comparaison"),
         [](QPainter& p) {
             feuille(p, QRectF(4, 6, 26, 34));
             lignes(p, QRectF(4, 6, 26, 34), 3);
             feuille(p, QRectF(34, 24, 26, 34));
             lignes(p, QRectF(34, 24, 26, 34), 3);
             // Two arrows: one points right with its head at (28, 48), the other points left with
             // its head at (36, 14).
             p.setPen(trait(Bleu, 4));
             p.drawLine(QPointF(14, 48), QPointF(28, 48));
             p.drawLine(QPointF(23, 43), QPointF(28, 48));
             p.drawLine(QPointF(23, 53), QPointF(28, 48));
             p.drawLine(QPointF(36, 14), QPointF(50, 14));
             p.drawLine(QPointF(36, 14), QPointF(41, 9));
             p.drawLine(QPointF(36, 14), QPointF(41, 19));
         }},
        {QStringLiteral("communes"),
         [](QPainter& p) {
             auto maison = [&](qreal x, qreal y, qreal l, const QColor& toit) {
                 p.setPen(trait(Encre, 2.5));
                 p.setBrush(Papier);
                 p.drawRect(QRectF(x, y, l, l * 0.8));
                 // The roof overhangs the walls by 4 units on each side, and its peak rises 0.6·l
                 // above the top of the walls.
                 QPolygonF t{QPointF(x - 4, y), QPointF(x + l / 2, y - l * 0.6), QPointF(x + l + 4, y)};
                 p.setBrush(toit);
                 p.drawPolygon(t);
                 p.setBrush(Bleu);
                 p.drawRect(QRectF(x + l * 0.38, y + l * 0.4, l * 0.24, l * 0.4));
             };
             maison(6, 30, 24, Rouge);
             maison(34, 22, 24, Jaune.darker(110));
             p.setPen(trait(Vert, 3));
             p.drawLine(QPointF(2, 58), QPointF(62, 58));
         }},
        {QStringLiteral("anomalies"),
         [](QPainter& p) {
             p.setPen(trait(Encre, 2.5));
             p.setBrush(Jaune);
             QPolygonF dossier{QPointF(4, 14), QPointF(24, 14), QPointF(29, 20), QPointF(60, 20),
                               QPointF(60, 56), QPointF(4, 56)};
             p.drawPolygon(dossier);
             p.setBrush(Rouge);
             QPolygonF triangle{QPointF(32, 24), QPointF(50, 54), QPointF(14, 54)};
             p.drawPolygon(triangle);
             p.setPen(trait(Qt::white, 4));
             p.drawLine(QPointF(32, 33), QPointF(32, 44));
             // With the 4-unit round-cap pen, the point draws as a round dot that forms the bottom
             // of the exclamation mark.
             p.drawPoint(QPointF(32, 50));
         }},
        {QStringLiteral("parametres"),
         [](QPainter& p) { engrenage(p, QPointF(32, 32), 27, Gris); }},
        {QStringLiteral("recherche"),
         [](QPainter& p) {
             p.setPen(trait(Encre, 7));
             p.drawLine(QPointF(38, 38), QPointF(58, 58));
             p.setPen(trait(Encre, 4));
             p.setBrush(QColor(190, 220, 250));
             p.drawEllipse(QPointF(26, 26), 18, 18);
         }},
        {QStringLiteral("apropos"), [](QPainter& p) { texteRond(p, Bleu, QStringLiteral("i")); }},
        {QStringLiteral("aide"), [](QPainter& p) { texteRond(p, Vert, QStringLiteral("?")); }},
        {QStringLiteral("premierplan"), [](QPainter& p) { punaise(p, true); }},
        {QStringLiteral("arriereplan"), [](QPainter& p) { punaise(p, false); }},
        {QStringLiteral("creeranomalie"),
         [](QPainter& p) {
             feuille(p, QRectF(8, 4, 38, 52));
             lignes(p, QRectF(8, 4, 38, 52), 3);
             p.setPen(trait(Vert.darker(120), 2));
             p.setBrush(Vert);
             p.drawEllipse(QPointF(44, 44), 16, 16);
             p.setPen(trait(Qt::white, 5));
             p.drawLine(QPointF(44, 35), QPointF(44, 53));
             p.drawLine(QPointF(35, 44), QPointF(53, 44));
         }},
        {QStringLiteral("ouvrir"),
         [](QPainter& p) {
             p.setPen(trait(Encre, 2.5));
             p.setBrush(Jaune.darker(115));
             QPolygonF fond{QPointF(4, 12), QPointF(22, 12), QPointF(27, 18), QPointF(52, 18),
                            QPointF(52, 54), QPointF(4, 54)};
             p.drawPolygon(fond);
             p.setBrush(Jaune);
             QPolygonF devant{QPointF(4, 54), QPointF(14, 28), QPointF(62, 28), QPointF(52, 54)};
             p.drawPolygon(devant);
         }},
        {QStringLiteral("imprimer"), [](QPainter& p) { imprimante(p); }},
        {QStringLiteral("sauvegarder"),
         [](QPainter& p) {
             p.setPen(trait(Encre, 2.5));
             p.setBrush(Bleu);
             QPolygonF disquette{QPointF(6, 6), QPointF(50, 6), QPointF(58, 14), QPointF(58, 58),
                                 QPointF(6, 58)};
             p.drawPolygon(disquette);
             p.setBrush(Papier);
             // The shutter is painted in paper colour. The grey slot inside it is drawn afterwards
             // so it shows on top.
             p.drawRect(QRectF(14, 6, 30, 18));
             p.setBrush(Gris);
             p.drawRect(QRectF(34, 9, 6, 12));
             p.setBrush(Papier);
             p.drawRoundedRect(QRectF(12, 32, 40, 26), 2, 2);
             // This rect starts at y 30, so the two rules land at y 40 and 48 on the label that
             // starts at y 32.
             lignes(p, QRectF(12, 30, 40, 26), 2);
         }},
        {QStringLiteral("imprimante"),
         [](QPainter& p) {
             imprimante(p);
             engrenage(p, QPointF(46, 46), 15, Bleu);
         }},
    };
    return liste;
}

// The program's icon: a plan folio, its parcels and roads, checked.
void programme(QPainter& p)
{
    p.setPen(trait(Encre, 2.5));
    p.setBrush(Papier);
    QPolygonF folio{QPointF(8, 4), QPointF(42, 4), QPointF(54, 16), QPointF(54, 60), QPointF(8, 60)};
    p.drawPolygon(folio);
    p.setBrush(QColor(215, 220, 230));
    p.drawPolygon(QPolygonF{QPointF(42, 4), QPointF(42, 16), QPointF(54, 16)});
    p.setPen(trait(Bleu, 3));
    p.drawLine(QPointF(14, 22), QPointF(48, 22));
    p.drawLine(QPointF(26, 10), QPointF(26, 54));
    p.setPen(trait(Gris, 2));
    p.drawLine(QPointF(14, 36), QPointF(26, 36));
    p.drawLine(QPointF(26, 44), QPointF(40, 30));
    p.setPen(trait(Vert.darker(120), 2));
    p.setBrush(Vert);
    p.drawEllipse(QPointF(45, 47), 15, 15);
    p.setPen(trait(Qt::white, 5));
    p.drawPolyline(QPolygonF{QPointF(38, 47), QPointF(43, 53), QPointF(52, 40)});
}

QImage dessiner(const Dessin& dessin, int taille)
{
    QImage image(taille, taille, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(taille / 64.0, taille / 64.0);
    dessin(p);
    // Ends painting before the image is returned, while the painter is still active on it.
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Text in the i and ? pictures needs fonts, which QPainter can only reach once a
    // QGuiApplication exists.
    QGuiApplication application(argc, argv);
    // argv is decoded from the local 8-bit encoding. Without an argument, the files go to the
    // current directory.
    const QDir dossier(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (const auto& [nom, dessin] : dessins()) {
        for (const int taille : {32, 64}) {
            const QString fichier = nom + (taille == 64 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            dessiner(dessin, taille).save(dossier.filePath(fichier));
        }
    }
    // The program's icon is drawn from the same 64-unit drawing at each of these sizes and saved
    // as planorama-<size>.png.
    for (const int taille : {16, 22, 24, 32, 48, 64, 128, 256})
        dessiner(programme, taille)
            .save(dossier.filePath(QStringLiteral("planorama-%1.png").arg(taille)));
    return 0;
}
