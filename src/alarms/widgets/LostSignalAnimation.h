#pragma once
#include <QTimer>
#include <QWidget>

namespace kelvora::alarms {

/// The small looping picture shown in the tool bar while the Sender's signal is lost
/// (Animate1): an antenna whose waves fade in turn. Runs only while visible.
class LostSignalAnimation : public QWidget {
    Q_OBJECT
public:
    explicit LostSignalAnimation(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }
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
