/*
 * Builds two stacked arrow buttons, each 16 by 11, with no margins or spacing between them. They
 * never take focus and repeat while held. A click first gives focus to the control set with
 * setFocusControl, if there is one, then emits upClick or downClick. With no focus control set, a
 * click only emits its signal.
 */
#include "uikit/SpinButton.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace kelvora::uikit {

SpinButton::SpinButton(QWidget *parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *b : {m_up, m_down}) {
        b->setArrowType(b == m_up ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        // NoFocus keeps the keyboard focus on the field, so the arrows do not take the caret away
        // on a click.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto focusFirst = [this] {
        if (m_focusControl)
            m_focusControl->setFocus(Qt::OtherFocusReason);
    };
    connect(m_up, &QToolButton::clicked, this, [this, focusFirst] {
        focusFirst();
        emit upClick();
    });
    connect(m_down, &QToolButton::clicked, this, [this, focusFirst] {
        focusFirst();
        emit downClick();
    });
}

} // namespace kelvora::uikit
