#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

namespace platform::linux_backend {

// One D-Bus signal delivered to a function on the Qt loop while this object lives. With a
// well-known service name, only signals from the current owner of that name arrive (QtDBus
// follows the name's owner); a look-alike sent from another connection is dropped.
class DBusSignal : public QObject {
    Q_OBJECT

public:
    DBusSignal(QDBusConnection bus, QString service, QString path, QString interface, QString name,
               std::function<void(const QDBusMessage&)> handler);
    ~DBusSignal() override;
    DBusSignal(const DBusSignal&) = delete;
    DBusSignal& operator=(const DBusSignal&) = delete;

    bool isConnected() const { return connected_; }

public Q_SLOTS:
    void deliver(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    QString service_, path_, interface_, name_;
    std::function<void(const QDBusMessage&)> handler_;
    bool connected_ = false;
};

} // namespace platform::linux_backend
