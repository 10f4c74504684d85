/*
 * Draws the tool bar and side bar pictures as vector shapes and packs them into icons. MakeIcon
 * calls render once per pixel size; render prepares a transparent pixmap, scales the painter from
 * the 48-unit grid and hands it to the one draw function for that picture. The draw functions
 * therefore work in grid units only. They paint back to front, so the order of their calls decides
 * what covers what, and each sets its own pen and brush because the helpers leave theirs changed.
 */
#include "main_window/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QtMath>

namespace {

// Every picture is drawn on a 48 by 48 grid and scaled.
constexpr qreal kGrid = 48.0;

// The width is in grid units and shrinks with the picture: 1.6 becomes about 0.53 pixels at size
// 16 and 1.6 at size 48. Round joins and caps keep corners from spiking.
QPen outline(const QColor &c, qreal w = 1.6)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// A path through the points in order; a polygon is closed back to its first point.
QPainterPath polylinePath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF &pt : points) {
        // An empty path has no elements, so the first point starts the line and the later ones
        // extend it. No points at all gives an empty path.
        if (path.elementCount() == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    return path;
}

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path = polylinePath(points);
    // Closing adds the last edge back to the first point, so the outline is stroked all the way
    // round.
    path.closeSubpath();
    return path;
}

void disc(QPainter &p, const QPointF &c, qreal r)
{
    // The gradient's centre sits up and to the left of the disc's, which reads as light from that
    // side. For a radius of 17 the shift is 5.1 left and 5.95 up, with a gradient radius of 22.1.
    QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.35), r * 1.3);
    g.setColorAt(0.0, QColor(0xfa, 0xfb, 0xfd));
    g.setColorAt(0.45, QColor(0xc9, 0xd3, 0xe3));
    g.setColorAt(0.75, QColor(0xe9, 0xdc, 0xf2));
    g.setColorAt(1.0, QColor(0x9a, 0xa8, 0xbf));
    p.setPen(outline(QColor(0x5b, 0x67, 0x7a)));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(0x8e, 0x9b, 0xb0));
    p.setPen(outline(QColor(0x5b, 0x67, 0x7a), 1.2));
    // The hub and the hole scale with the disc: a radius of 17 gives a hub of 5.1 and a hole of
    // 2.21.
    p.drawEllipse(c, r * 0.30, r * 0.30);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, r * 0.13, r * 0.13);
}

void badge(QPainter &p, const QPointF &c, const QColor &fill)
{
    // The rim is derived from the fill, so a badge needs only one colour. The radius is fixed at
    // 9.5, so the symbols drawn on it must fit within that.
    p.setPen(outline(fill.darker(150), 1.4));
    p.setBrush(fill);
    p.drawEllipse(c, 9.5, 9.5);
}

void drawLibrary(QPainter &p)
{
    // A film strip with two frames.
    QRectF strip(6, 8, 36, 32);
    p.setPen(outline(QColor(0x1f, 0x27, 0x33)));
    p.setBrush(QColor(0x2e, 0x38, 0x47));
    p.drawRoundedRect(strip, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xf4, 0xf7));
    for (int i = 0; i < 5; ++i) {
        // The holes sit 6.6 apart. The last one starts at 9 + 4 * 6.6 = 35.4 and ends at 39,
        // inside the strip's right edge at 42.
        p.drawRoundedRect(QRectF(9 + i * 6.6, 10.5, 3.6, 3), 0.8, 0.8);
        p.drawRoundedRect(QRectF(9 + i * 6.6, 34.5, 3.6, 3), 0.8, 0.8);
    }
    for (int f = 0; f < 2; ++f) {
        // The two frames start at 9 and 25 and are 14 wide, which leaves a gap of 2 between them.
        QRectF frame(9 + f * 16, 16, 14, 16);
        QLinearGradient g(frame.topLeft(), frame.bottomLeft());
        g.setColorAt(0, QColor(0x6c, 0xb4, 0xf0));
        g.setColorAt(1, QColor(0x2a, 0x6f, 0xc9));
        p.setBrush(g);
        p.drawRect(frame);
        // A hill and a sun make it a picture.
        p.setBrush(QColor(0x3f, 0xa3, 0x4d));
        QPainterPath hill;
        hill.moveTo(frame.left(), frame.bottom());
        hill.quadTo(frame.center().x(), frame.top() + 7, frame.right(), frame.bottom() - 3);
        hill.lineTo(frame.bottomRight());
        hill.closeSubpath();
        p.drawPath(hill);
        p.setBrush(QColor(0xff, 0xd5, 0x4f));
        p.drawEllipse(QPointF(frame.left() + 4, frame.top() + 4), 2, 2);
    }
}

void drawSearch(QPainter &p)
{
    QPen handle(QColor(0x6b, 0x4a, 0x2b), 6.5);
    handle.setCapStyle(Qt::RoundCap);
    p.setPen(handle);
    // The handle is drawn before the lens, so the lens covers its upper end.
    p.drawLine(QPointF(29, 29), QPointF(41, 41));
    QRadialGradient g(QPointF(17, 15), 16);
    g.setColorAt(0, QColor(0xe8, 0xf4, 0xff));
    g.setColorAt(1, QColor(0x8c, 0xc3, 0xef));
    p.setPen(outline(QColor(0x3a, 0x46, 0x57), 3.2));
    p.setBrush(g);
    p.drawEllipse(QPointF(20, 20), 12.5, 12.5);
    p.setPen(outline(QColor(255, 255, 255, 200), 2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This runs
    // from 100 to 170 degrees, a glint at the upper left.
    p.drawArc(QRectF(12, 12, 16, 16), 100 * 16, 70 * 16);
}

void drawAddMovie(QPainter &p)
{
    disc(p, QPointF(21, 21), 17);
    badge(p, QPointF(36, 36), QColor(0x3c, 0xa5, 0x4a));
    p.setPen(outline(Qt::white, 3));
    // Both strokes cross at the badge's centre (36, 36) and reach 5 units each way, well within
    // its radius of 9.5.
    p.drawLine(QPointF(36, 31), QPointF(36, 41));
    p.drawLine(QPointF(31, 36), QPointF(41, 36));
}

void drawBorrowed(QPainter &p)
{
    disc(p, QPointF(19, 21), 16);
    badge(p, QPointF(36, 36), QColor(0xf0, 0x8a, 0x24));
    p.setPen(outline(Qt::white, 2.6));
    p.drawLine(QPointF(31, 36), QPointF(40.5, 36));
    p.drawLine(QPointF(37, 32.5), QPointF(40.5, 36));
    p.drawLine(QPointF(37, 39.5), QPointF(40.5, 36));
}

void drawOptions(QPainter &p)
{
    const QPointF c(24, 24);
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // Sixteen steps of 22.5 degrees alternate between tooth tip and gap. Step 0 runs from
        // -11.25 to 11.25 degrees at radius 19, step 1 from 11.25 to 33.75 at 14.5; the line
        // joining them forms the tooth's flank.
        const qreal r = (i % 2 == 0) ? 19.0 : 14.5;
        const qreal a0 = (i - 0.5) * M_PI / teeth;
        const qreal a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0 = c + QPointF(r * qCos(a0), r * qSin(a0));
        const QPointF p1 = c + QPointF(r * qCos(a1), r * qSin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 6, 6);
    QLinearGradient g(0, 5, 0, 43);
    g.setColorAt(0, QColor(0xb8, 0xc2, 0xcf));
    g.setColorAt(1, QColor(0x6a, 0x76, 0x87));
    p.setPen(outline(QColor(0x3d, 0x47, 0x55)));
    p.setBrush(g);
    // The hole is cut out of the path instead of being painted over, so the background shows
    // through it.
    p.drawPath(gear.subtracted(hole));
}

void drawSecurity(QPainter &p)
{
    p.setPen(QPen(QColor(0x6f, 0x78, 0x85), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle = polylinePath({{15, 23}, {15, 16}});
    // The arc starts at 180 degrees, which is exactly (15, 16) where the left leg ends, and the
    // negative sweep takes it clockwise over the top to (33, 16).
    shackle.arcTo(QRectF(15, 6, 18, 20), 180, -180);
    shackle.lineTo(33, 23);
    p.drawPath(shackle);
    QLinearGradient g(0, 21, 0, 43);
    g.setColorAt(0, QColor(0xff, 0xd8, 0x5c));
    g.setColorAt(1, QColor(0xd9, 0x9a, 0x12));
    p.setPen(outline(QColor(0x8a, 0x5f, 0x0a)));
    p.setBrush(g);
    // The body starts at 21 and is painted after the shackle, so it hides the ends of both legs at
    // 23.
    p.drawRoundedRect(QRectF(9, 21, 30, 22), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5a, 0x3d, 0x05));
    p.drawEllipse(QPointF(24, 30), 3, 3);
    p.drawRect(QRectF(22.8, 30, 2.4, 7));
}

void drawUpload(QPainter &p)
{
    // A tray with an arrow rising out of it.
    p.setPen(outline(QColor(0x3d, 0x47, 0x55), 3));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray = polylinePath({{7, 30}, {7, 41}, {41, 41}, {41, 30}});
    p.drawPath(tray);
    QPainterPath arrow = polygonPath({{24, 5}, {37, 19}, {29, 19}, {29, 35}, {19, 35}, {19, 19}, {11, 19}});
    QLinearGradient g(0, 5, 0, 35);
    g.setColorAt(0, QColor(0x63, 0xc9, 0x6f));
    g.setColorAt(1, QColor(0x2a, 0x8a, 0x38));
    p.setPen(outline(QColor(0x1f, 0x63, 0x29)));
    p.setBrush(g);
    // The arrow comes after the tray so that its shaft stands in front of it.
    p.drawPath(arrow);
}

void drawWeb(QPainter &p)
{
    const QPointF c(24, 24);
    QRadialGradient g(QPointF(18, 16), 24);
    g.setColorAt(0, QColor(0x8f, 0xd0, 0xff));
    g.setColorAt(1, QColor(0x1f, 0x6f, 0xc4));
    p.setPen(outline(QColor(0x16, 0x4a, 0x85), 1.8));
    p.setBrush(g);
    p.drawEllipse(c, 18, 18);
    p.setPen(outline(QColor(255, 255, 255, 210), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 8, 18);
    p.drawLine(QPointF(24, 6), QPointF(24, 42));
    p.drawLine(QPointF(6, 24), QPointF(42, 24));
    // The two arcs are the bottom of an ellipse above the middle and the top of one below it, so
    // they bend towards the equator line.
    p.drawArc(QRectF(9, 4, 30, 16), 200 * 16, 140 * 16);
    p.drawArc(QRectF(9, 28, 30, 16), 20 * 16, 140 * 16);
}

void drawOpen(QPainter &p)
{
    // A folder with its front flap open.
    p.setPen(outline(QColor(0x9a, 0x6a, 0x10)));
    p.setBrush(QColor(0xe3, 0xa8, 0x2b));
    QPainterPath back = polygonPath({{5, 11}, {18, 11}, {21, 15}, {41, 15}, {41, 39}, {5, 39}});
    p.drawPath(back);
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.setPen(outline(QColor(0x9a, 0xa3, 0xb0), 1));
    // The sheet lies between the back and the flap. The flap, drawn last from 23 down, leaves only
    // the sheet's top showing.
    p.drawRect(QRectF(10, 18, 26, 14));
    QLinearGradient g(0, 22, 0, 40);
    g.setColorAt(0, QColor(0xff, 0xd6, 0x6b));
    g.setColorAt(1, QColor(0xf0, 0xb0, 0x2e));
    p.setPen(outline(QColor(0x9a, 0x6a, 0x10)));
    p.setBrush(g);
    QPainterPath flap = polygonPath({{10, 23}, {45, 23}, {40, 39}, {5, 39}});
    p.drawPath(flap);
}

void drawExit(QPainter &p)
{
    // An open door and an arrow leaving through it.
    p.setPen(outline(QColor(0x4a, 0x2f, 0x1a)));
    p.setBrush(QColor(0x3a, 0x3f, 0x48));
    p.drawRect(QRectF(8, 6, 22, 36));
    // Both ends share the same y, so the colour runs across the door from its hinge side at 8.
    QLinearGradient g(8, 0, 24, 0);
    g.setColorAt(0, QColor(0xb0, 0x74, 0x3c));
    g.setColorAt(1, QColor(0x8a, 0x55, 0x26));
    p.setBrush(g);
    QPainterPath door = polygonPath({{8, 6}, {21, 10}, {21, 45}, {8, 42}});
    p.drawPath(door);
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(18, 27), 1.6, 1.6);
    QPainterPath arrow = polygonPath({{26, 21}, {35, 21}, {35, 15}, {45, 25}, {35, 35}, {35, 29}, {26, 29}});
    p.setPen(outline(QColor(0x8e, 0x1b, 0x1b)));
    p.setBrush(QColor(0xe0, 0x3c, 0x31));
    p.drawPath(arrow);
}

QPixmap render(VnIcon which, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it must be cleared before anything is painted with
    // transparency around it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // One grid unit becomes size / 48 pixels: 0.5 at size 24 and about 1.33 at size 64.
    p.scale(size / kGrid, size / kGrid);
    // There is no default case. A picture added to VnIcon needs a case here, or its icon stays
    // fully transparent.
    switch (which) {
    case VnIcon::Library: drawLibrary(p); break;
    case VnIcon::Search: drawSearch(p); break;
    case VnIcon::AddMovie: drawAddMovie(p); break;
    case VnIcon::Borrowed: drawBorrowed(p); break;
    case VnIcon::Options: drawOptions(p); break;
    case VnIcon::Security: drawSecurity(p); break;
    case VnIcon::Upload: drawUpload(p); break;
    case VnIcon::Web: drawWeb(p); break;
    case VnIcon::Open: drawOpen(p); break;
    case VnIcon::Exit: drawExit(p); break;
    }
    return pm;
}

} // namespace

QIcon MakeIcon(VnIcon which)
{
    QIcon icon;
    // Each size is drawn afresh from the shapes, so at these sizes Qt need not resample a bitmap.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(render(which, size));
    return icon;
}
