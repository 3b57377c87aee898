/*
 * Ties one signal subscription to the object's lifetime: the constructor connects the deliver slot
 * and the destructor disconnects it with the same stored strings.
 */
#include "platform/linux/DBusSignal.hpp"

namespace platform::linux_backend {

DBusSignal::DBusSignal(QDBusConnection bus, QString service, QString path, QString interface, QString name,
                       std::function<void(const QDBusMessage&)> handler)
    : bus_(std::move(bus)),
      service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      name_(std::move(name)),
      handler_(std::move(handler)) {
    connected_ = bus_.connect(service_, path_, interface_, name_, this, SLOT(deliver(QDBusMessage)));
}

DBusSignal::~DBusSignal() {
    // A refused subscription has nothing to undo; the strings must match those given to connect.
    if (connected_) bus_.disconnect(service_, path_, interface_, name_, this, SLOT(deliver(QDBusMessage)));
}

void DBusSignal::deliver(const QDBusMessage& message) {
    if (handler_) handler_(message);
}

} // namespace platform::linux_backend
