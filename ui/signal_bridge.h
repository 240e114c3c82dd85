#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the event loop, so that a terminated
// painter still runs its normal exit sequence (profile written, marker deleted)
// instead of dying in the middle of whatever it was doing.

#include <QObject>

class QSocketNotifier;

namespace daub::ui {

class SignalBridge : public QObject {
    Q_OBJECT
public:
    // Installs the handlers. Only one bridge may exist at a time.
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

    bool installed() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace daub::ui
