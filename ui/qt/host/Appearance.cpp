/*
 * Turns what the desktop's settings portal reports into one DesktopAppearance, laid over the app's
 * fallback, and publishes the result. The monitor first publishes its fallback, then subscribes to
 * the change signal and asks for the present values without waiting. Replies and signals take the
 * same path: variants are unwrapped, the value is converted by type, and one of the apply methods
 * stores it in the shared PortalSettings. Each store recomputes the whole appearance, and only a
 * real difference reaches DesktopSettings and the callback.
 */
#include "ui/qt/host/Appearance.hpp"

#include "ui/view/DesktopSettings.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QObject>
#include <QPalette>

#include <cmath>

namespace ui::qt {

// Starts from a copy of the fallback, so a field the portal left out, or filled with an unusable
// value, keeps the fallback's value. An unknown colour scheme such as 3 acts like 0.
DesktopAppearance resolveAppearance(const PortalSettings& p, const DesktopAppearance& fallback) {
    DesktopAppearance out = fallback;
    // "No preference" (0) leaves the colour scheme to the app's own setting.
    if (p.colorScheme == 1u) out.appearance = Appearance::dark;
    if (p.colorScheme == 2u) out.appearance = Appearance::light;
    // The freedesktop number is asked first; GNOME's flag counts only when that number is absent.
    // The flag has the opposite sense: animations off means reduced motion.
    if (p.reducedMotion)
        out.reduceMotion = *p.reducedMotion == 1u;
    else if (p.enableAnimations)
        out.reduceMotion = !*p.enableAnimations;
    // Zero, a negative or a non-finite factor would hide the text: the text stays as it is.
    if (p.textScalingFactor && std::isfinite(*p.textScalingFactor) && *p.textScalingFactor > 0)
        out.textScale = *p.textScalingFactor;
    // The portal's "no accent" is a colour outside 0...1 (often −1); NaN is no colour either.
    if (p.accentColor) {
        // One bad channel rejects the whole colour: (0.2, 0.4, 1.5) leaves the fallback's focus
        // colour. The bounds themselves count, so (0, 0, 0) is a valid black.
        const auto& c = *p.accentColor;
        bool valid = true;
        for (double v : c) valid = valid && std::isfinite(v) && v >= 0 && v <= 1;
        if (valid) out.focusColor = Color::rgb(c[0], c[1], c[2]);
    }
    if (p.buttonLayout) out.closeOnLeading = closeOnLeading(*p.buttonLayout);
    return out;
}

// Walks the comma-separated names before the colon, trimming spaces around each. "menu, close
// :maximize" gives "menu", then "close", hence true; ":minimize,close" has an empty left part, so
// the loop never runs and the answer is false.
bool closeOnLeading(std::string_view layout) {
    std::string_view left = layout.substr(0, layout.find(':'));
    while (!left.empty()) {
        const std::size_t comma = left.find(',');
        std::string_view button = left.substr(0, comma);
        while (!button.empty() && button.front() == ' ') button.remove_prefix(1);
        while (!button.empty() && button.back() == ' ') button.remove_suffix(1);
        if (button == "close") return true;
        // The last name has no comma after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (comma == std::string_view::npos) break;
        left.remove_prefix(comma + 1);
    }
    return false;
}

namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalInterface = "org.freedesktop.portal.Settings";

// Portal values arrive wrapped in one or two variants.
QVariant unwrap(QVariant v) {
    // Stops at the first value that is not itself a variant; a plain value comes back unchanged.
    // The count bounds the unwrapping to three layers.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    return v;
}

// QVariant would also convert a bool or a text such as "1", so the stored type is checked as well
// as the conversion.
std::optional<std::uint32_t> asNumber(const QVariant& v) {
    bool ok = false;
    const uint n = v.toUInt(&ok);
    if (ok && (v.userType() == QMetaType::UInt || v.userType() == QMetaType::Int)) return n;
    return std::nullopt;
}

std::optional<bool> asFlag(const QVariant& v) {
    if (v.userType() == QMetaType::Bool) return v.toBool();
    return std::nullopt;
}

std::optional<double> asReal(const QVariant& v) {
    if (v.userType() == QMetaType::Double) return v.toDouble();
    return std::nullopt;
}

// The accent arrives as a structure of three doubles.
std::optional<std::array<double, 3>> asColor(const QVariant& v) {
    if (v.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const QDBusArgument arg = v.value<QDBusArgument>();
    // The signature is checked before anything is extracted, because the reads below rely on
    // exactly three doubles in one structure.
    if (arg.currentType() != QDBusArgument::StructureType || arg.currentSignature() != "(ddd)") return std::nullopt;
    std::array<double, 3> rgb{};
    arg.beginStructure();
    arg >> rgb[0] >> rgb[1] >> rgb[2];
    arg.endStructure();
    return rgb;
}

bool isAccentKey(const std::string& space, const std::string& key) {
    return space == "org.freedesktop.appearance" && key == "accent-color";
}

bool isButtonLayoutKey(const std::string& space, const std::string& key) {
    return space == "org.gnome.desktop.wm.preferences" && key == "button-layout";
}

std::optional<std::string> asText(const QVariant& v) {
    if (v.userType() == QMetaType::QString) return v.toString().toStdString();
    return std::nullopt;
}

} // namespace

// Receives the portal's change signal (a D-Bus signal needs a slot).
class PortalListener : public QObject {
    Q_OBJECT
public:
    explicit PortalListener(AppearanceMonitor* monitor) : monitor_(monitor) {}
public slots:
    void settingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
        const QVariant v = unwrap(value.variant());
        // The accent and the button layout branch off first, since apply() carries only a number,
        // a flag or a real and would ignore these keys.
        if (isAccentKey(space.toStdString(), key.toStdString())) return monitor_->applyAccentColor(asColor(v));
        if (isButtonLayoutKey(space.toStdString(), key.toStdString())) return monitor_->applyButtonLayout(asText(v));
        monitor_->apply(space.toStdString(), key.toStdString(), asNumber(v), asFlag(v), asReal(v));
    }

private:
    AppearanceMonitor* monitor_;
};

struct AppearanceMonitor::Impl {
    DesktopAppearance fallback;
    PortalSettings portal;
    DesktopAppearance current;
    std::function<void(const DesktopAppearance&)> onChange;
    // Parent of the reply watchers and receiver of the signal. Destroying it with the monitor ends
    // both, so no handler runs with a dead monitor pointer.
    std::unique_ptr<PortalListener> listener;
    std::optional<Color> paletteFocus; // the application palette's highlight

    // Sets the order for the focus colour: the portal's accent, laid over this later, then the
    // palette's highlight, then the fallback's own.
    DesktopAppearance base() const {
        DesktopAppearance b = fallback;
        if (paletteFocus) b.focusColor = *paletteFocus;
        return b;
    }
    // Works from the stored inputs each time rather than patching `current`, so a value the portal
    // withdraws gives way to the fallback again. A repeated report changes nothing and ends at the
    // comparison.
    void recompute() {
        const DesktopAppearance next = resolveAppearance(portal, base());
        if (next == current) return;
        current = next;
        // Published before the callback, so that code it runs finds the new values here too. Light
        // or dark is not among these four; it is learned from current() or the callback.
        DesktopSettings::setCurrent(
            {current.reduceMotion, current.textScale, current.focusColor, current.closeOnLeading});
        if (onChange) onChange(current);
    }
};

AppearanceMonitor::AppearanceMonitor(DesktopAppearance fallback) : impl_(std::make_unique<Impl>()) {
    impl_->fallback = fallback;
    if (qGuiApp) {
        const QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        impl_->paletteFocus =
            Color::rgb(static_cast<double>(c.redF()), static_cast<double>(c.greenF()), static_cast<double>(c.blueF()));
    }
    // Published directly, not through recompute(), which would return early and publish nothing if
    // the start happened to equal a default DesktopAppearance.
    const DesktopAppearance start = impl_->base();
    impl_->current = start;
    DesktopSettings::setCurrent({start.reduceMotion, start.textScale, start.focusColor, start.closeOnLeading});
    impl_->listener = std::make_unique<PortalListener>(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the reads are sent, so a change made meanwhile is not missed. Qt matches
    // the slot by this text at run time: its name and parameter types must agree with
    // settingChanged.
    bus.connect(portalService, portalPath, portalInterface, "SettingChanged", impl_->listener.get(),
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    const std::pair<const char*, const char*> wanted[] = {
        {"org.freedesktop.appearance", "color-scheme"},       {"org.freedesktop.appearance", "reduced-motion"},
        {"org.gnome.desktop.interface", "enable-animations"}, {"org.gnome.desktop.interface", "text-scaling-factor"},
        {"org.freedesktop.appearance", "accent-color"},       {"org.gnome.desktop.wm.preferences", "button-layout"},
    };
    for (const auto& [space, key] : wanted) {
        // Read (version 1) answers on every portal; ReadOne is newer.
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
        call << QString(space) << QString(key);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), impl_->listener.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, impl_->listener.get(),
                         [this, s = std::string(space), k = std::string(key)](QDBusPendingCallWatcher* w) {
                             QDBusPendingReply<QDBusVariant> reply = *w;
                             // Ahead of the error check, so the watcher is freed on both paths;
                             // deferred, because it is still emitting this signal.
                             w->deleteLater();
                             // A failed or timed-out read leaves its setting unset, and the
                             // fallback stays in force for it.
                             if (reply.isError()) return;
                             const QVariant v = unwrap(reply.argumentAt<0>().variant());
                             if (isAccentKey(s, k)) return applyAccentColor(asColor(v));
                             if (isButtonLayoutKey(s, k)) return applyButtonLayout(asText(v));
                             apply(s, k, asNumber(v), asFlag(v), asReal(v));
                         });
    }
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
AppearanceMonitor::~AppearanceMonitor() = default;

DesktopAppearance AppearanceMonitor::current() const { return impl_->current; }
const PortalSettings& AppearanceMonitor::portal() const { return impl_->portal; }

// Portal values still lie over the new fallback, and a palette highlight still replaces its focus
// colour.
void AppearanceMonitor::setFallback(DesktopAppearance fallback) {
    impl_->fallback = fallback;
    impl_->recompute();
}

// Does not report the present state: a caller that needs it reads current() as well.
void AppearanceMonitor::setOnChange(std::function<void(const DesktopAppearance&)> cb) {
    impl_->onChange = std::move(cb);
}

// Only the argument that fits the key is stored. If it is empty because the value had another
// type, the earlier value is cleared and the fallback returns. Unknown keys leave without
// recomputing.
void AppearanceMonitor::apply(const std::string& space, const std::string& key, std::optional<std::uint32_t> number,
                              std::optional<bool> flag, std::optional<double> real) {
    auto& p = impl_->portal;
    if (space == "org.freedesktop.appearance" && key == "color-scheme")
        p.colorScheme = number;
    else if (space == "org.freedesktop.appearance" && key == "reduced-motion")
        p.reducedMotion = number;
    else if (space == "org.gnome.desktop.interface" && key == "enable-animations")
        p.enableAnimations = flag;
    else if (space == "org.gnome.desktop.interface" && key == "text-scaling-factor")
        p.textScalingFactor = real;
    else
        return;
    impl_->recompute();
}

// None and an empty text differ: none brings back the fallback's side, while "" is a layout
// without a close button on the left and gives false.
void AppearanceMonitor::applyButtonLayout(std::optional<std::string> layout) {
    impl_->portal.buttonLayout = std::move(layout);
    impl_->recompute();
}

// Stored as received, even out of range; resolveAppearance() judges it, so portal() shows what was
// really sent.
void AppearanceMonitor::applyAccentColor(std::optional<std::array<double, 3>> rgb) {
    impl_->portal.accentColor = rgb;
    impl_->recompute();
}

} // namespace ui::qt

#include "Appearance.moc"
