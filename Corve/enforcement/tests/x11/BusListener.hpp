#pragma once
// Events of accessible objects as a screen reader hears them on the accessibility bus: connected to
// a bus connection's signals, it keeps each event with its sender and source.

#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <vector>

namespace corve::testing {

class BusListener : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString member, sender, path, kind;
        int detail1 = 0;
        QString text; // the event's data when it is a text (an announcement's)
    };
    std::vector<Heard> heard;

public Q_SLOTS:
    void hear(const QDBusMessage& m) {
        Heard h{m.member(), m.service(), m.path(), {}, 0, {}};
        const auto args = m.arguments();
        if (args.size() >= 4) {
            h.kind = args[0].toString();
            h.detail1 = args[1].toInt();
            const QVariant data = args[3].value<QDBusVariant>().variant();
            if (data.typeId() == QMetaType::QString) h.text = data.toString();
        }
        heard.push_back(h);
    }
};

} // namespace corve::testing
