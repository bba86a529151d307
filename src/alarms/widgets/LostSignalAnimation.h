#pragma once
#include <QTimer>
#include <QWidget>

namespace kelvora::alarms {

/// The small looping picture shown in the tool bar while the Sender's signal is lost
/// (Animate1): a 137 x 13 strip of cells with a bright one sweeping along it. Runs only while
/// visible.
class LostSignalAnimation : public QWidget {
    Q_OBJECT
public:
    explicit LostSignalAnimation(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {137, 13}; }
    int frame() const { return m_frame; }
    bool running() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};

} // namespace kelvora::alarms
