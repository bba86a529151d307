/*
 * Rewrites the tooltips of the save, print and copy buttons whenever the pointer enters or moves
 * over them, or a tooltip is about to show. It filters the events of the three buttons and asks
 * the activePage callback which page is current at that moment, so the hint always names the page
 * shown now.
 */
#include "ui/ImageButtonHints.h"

#include <QAbstractButton>
#include <QEvent>

namespace kelvora::ui {

ImageButtonHints::ImageButtonHints(QAbstractButton *save, QAbstractButton *print,
                                   QAbstractButton *copy,
                                   std::function<chart::ActivePage()> activePage, QObject *parent)
    : QObject(parent), m_save(save), m_print(print), m_copy(copy),
      m_activePage(std::move(activePage)) {
    // The filter runs before each button's own handling, so the new tooltip text is in place by
    // the time the ToolTip event reaches the button.
    for (QAbstractButton *b : {save, print, copy})
        b->installEventFilter(this);
}

bool ImageButtonHints::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::Enter && type != QEvent::ToolTip)
        return false;
    auto *button = static_cast<QAbstractButton *>(watched);
    if (!button->isEnabled())
        return type == QEvent::ToolTip; // no hint on a disabled button
    // Any watched button that is neither save nor print is taken to be copy.
    const chart::ImageButton which = button == m_save    ? chart::ImageButton::Save
                                     : button == m_print ? chart::ImageButton::Print
                                                         : chart::ImageButton::Copy;
    // The current tooltip is passed in along with the button and page to build the new hint.
    button->setToolTip(chart::imageButtonHint(which, m_activePage(), button->toolTip()));
    return false;
}

} // namespace kelvora::ui
