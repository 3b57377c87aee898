/*
 * Wraps one object of a mock server and talks to it through the org.freedesktop.DBus.Mock
 * interface with blocking calls of up to ten seconds. Behaviour goes in through AddMethod and
 * EmitSignal, and recorded calls come back as D-Bus containers that are unpacked by hand. It keeps
 * no results, so copies address the same object. Failures show up as false or an empty list.
 */
#pragma once
// Driving a python3-dbusmock object from a test: adding methods, emitting signals, reading the
// calls it received.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

namespace platform::testing {

class MockObject {
public:
    MockObject(QDBusConnection& bus, QString service, QString path) : bus_(bus), service_(service), path_(path) {}

    // Blocks the thread without turning the event loop, so Qt code under test on the same thread
    // makes no progress meanwhile. Errors come back as a reply of another type, which callers have
    // to check.
    QDBusMessage mock(const char* method, const QList<QVariant>& arguments) const {
        auto m = QDBusMessage::createMethodCall(service_, path_, "org.freedesktop.DBus.Mock", method);
        m.setArguments(arguments);
        return bus_.call(m, QDBus::Block, 10000);
    }

    // The in and out strings are D-Bus signatures, and code is Python run by the mock, which
    // returns a value by assigning to ret.
    bool addMethod(const QString& interface, const QString& name, const QString& in, const QString& out,
                   const QString& code) const {
        return mock("AddMethod", {interface, name, in, out, code}).type() == QDBusMessage::ReplyMessage;
    }

    // Emits a signal from the mock's own connection (the owner of its name).
    bool emitSignal(const QString& interface, const QString& name, const QString& signature,
                    const QList<QVariant>& arguments, const QString& path = {}) const {
        // A given path selects another object of the same service; an empty one means this object.
        auto m = QDBusMessage::createMethodCall(service_, path.isEmpty() ? path_ : path, "org.freedesktop.DBus.Mock",
                                                "EmitSignal");
        QVariantList args;
        for (const auto& a : arguments) args << QVariant::fromValue(QDBusVariant(a));
        m << interface << name << signature;
        m << QVariant::fromValue(args);
        return bus_.call(m, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

    // The names of the methods called on the object, in order.
    std::vector<std::string> calledMethods() const {
        auto reply = mock("GetCalls", {});
        std::vector<std::string> names;
        // A failed query gives the same empty list as an object nobody has called.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return names;
        // Must be const: the non-const beginStructure and endArray are the overloads for writing,
        // not for reading.
        const auto argument = reply.arguments().first().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            argument.beginStructure();
            qulonglong time = 0;
            QString method;
            argument >> time >> method;
            // The arguments are not wanted here, but the reader moves strictly forward, so they
            // must be consumed before the structure can be closed and the next call read.
            argument.beginArray();
            while (!argument.atEnd()) {
                QDBusVariant v;
                argument >> v;
            }
            argument.endArray();
            argument.endStructure();
            names.push_back(method.toStdString());
        }
        argument.endArray();
        return names;
    }

    // The calls of one method, each as its arguments, in order.
    std::vector<QVariantList> callsOf(const std::string& wanted) const {
        auto reply = mock("GetMethodCalls", {QString::fromStdString(wanted)});
        std::vector<QVariantList> calls;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return calls;
        const auto argument = reply.arguments().first().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            argument.beginStructure();
            qulonglong time = 0;
            // Unlike in calledMethods no name follows the time, because the request already picked
            // the method.
            argument >> time;
            QVariantList args;
            argument.beginArray();
            while (!argument.atEnd()) {
                QDBusVariant v;
                argument >> v;
                // Takes the value out of its D-Bus variant, so that callers can use toString and
                // the like directly.
                args << v.variant();
            }
            argument.endArray();
            argument.endStructure();
            calls.push_back(args);
        }
        argument.endArray();
        return calls;
    }

    // The call waits for the reply, so calls made afterwards are recorded after the clearing.
    void clearCalls() const { mock("ClearCalls", {}); }

private:
    // Borrowed: the connection object must outlive this one and its copies.
    QDBusConnection& bus_;
    QString service_;
    QString path_;
};

} // namespace platform::testing
