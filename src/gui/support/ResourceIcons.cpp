// SPDX-License-Identifier: GPL-3.0-or-later
// Icons and the logo by resource number: SVG rendering through Qt SVG.
#include "support/ResourceIcons.h"

#include <QFile>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

// The resource file is compiled into a static library: it must be registered by hand once.
static void RegisterVlkResources() {
    Q_INIT_RESOURCE(vlk);
}

namespace vlk {
namespace {

QString ResourcePath(int id) {
    static const bool registered = (RegisterVlkResources(), true);
    (void)registered;
    return QStringLiteral(":/vlk/%1.svg").arg(id);
}

}  // namespace

bool ResourceIcons::Exists(int id) {
    return QFile::exists(ResourcePath(id));
}

QSize ResourceIcons::NaturalSize(int id) {
    if (!Exists(id)) return {};
    return QSvgRenderer(ResourcePath(id)).defaultSize();
}

QPixmap ResourceIcons::Pixmap(int id, qreal devicePixelRatio) {
    return Pixmap(id, NaturalSize(id), devicePixelRatio);
}

QPixmap ResourceIcons::Pixmap(int id, QSize size, qreal devicePixelRatio) {
    if (!Exists(id) || size.isEmpty()) return {};
    QSvgRenderer renderer(ResourcePath(id));
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon ResourceIcons::Icon(int id) {
    QIcon icon;
    if (!Exists(id)) return icon;
    for (const int side : {16, 24, 32, 48, 64, 128}) icon.addPixmap(Pixmap(id, QSize(side, side)));
    return icon;
}

}  // namespace vlk
