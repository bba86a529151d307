/*
 * Widens a page layout's left and right margins so that its content never grows past a cap. The
 * constructor records the layout's own side margin, installs itself as the page's event filter and
 * applies the margins once; every later resize of the page applies them again.
 */
#include "uikit/ContentWidthCap.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace kelvora::uikit {

ContentWidthCap::ContentWidthCap(QWidget *page, int maxWidth)
    : QObject(page), m_page(page), m_maxWidth(maxWidth),
      m_side(page->layout() ? page->layout()->contentsMargins().left() : 0) {
    page->installEventFilter(this);
    apply();
}

bool ContentWidthCap::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_page && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

void ContentWidthCap::apply() {
    QLayout *layout = m_page->layout();
    if (!layout)
        return;
    // Each side gets half of the width beyond the cap, but never less than the original margin.
    // With a 1000-pixel page, a 600 cap and a margin of 9, each side gets 200; a 500-pixel page
    // keeps 9.
    const int side = std::max(m_side, (m_page->width() - m_maxWidth) / 2);
    QMargins m = layout->contentsMargins();
    // An unchanged margin is left alone, so a resize that changes nothing triggers no layout
    // update.
    if (m.left() == side && m.right() == side)
        return;
    m.setLeft(side);
    m.setRight(side);
    layout->setContentsMargins(m);
}

} // namespace kelvora::uikit
