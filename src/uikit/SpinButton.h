#pragma once
#include <QWidget>

class QToolButton;

namespace kelvora::uikit {

/// A pair of small up and down arrows beside a text field (the step buttons of number fields
/// that stay plain texts). A click puts the caret in the focus control first; holding a half
/// repeats it.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget *parent = nullptr);
    void setFocusControl(QWidget *control) { m_focusControl = control; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

Q_SIGNALS:
    void upClick();
    void downClick();

private:
    QToolButton *m_up;
    QToolButton *m_down;
    QWidget *m_focusControl = nullptr;
};

} // namespace kelvora::uikit
