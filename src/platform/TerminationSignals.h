#pragma once
#include <QObject>

class QSocketNotifier;

namespace kelvora::platform {

/// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread, so that the program closes
/// through its regular close sequence. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kelvora::platform
