/*
 * Stores, reads and deletes secrets through libsecret's blocking calls. Each operation sets up a
 * `Deadline`, whose cancellable goes to the steps that talk to the service, then searches for the
 * items by service name and acts on what was found. `Impl` keeps one connection between calls,
 * opened on first need, and turns connection failures into a status with one log line per outage.
 * Locked items are not unlocked; they lead to `unavailable`.
 */
#include "platform/linux/SecretKeychain.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform::linux_backend {
namespace {

// Items are found by their "service" attribute alone, whoever stored them.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "com.tembrook.corve.mac.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

// Whether the environment names a session bus; without one GLib would start a bus of its own.
bool sessionBusNamed() {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    // Without an address the usual socket is looked for, such as /run/user/1000/bus when the
    // runtime folder is /run/user/1000. Only its presence is tested: opening the service may still
    // fail.
    const gchar* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    gchar* socket = g_build_filename(runtime, "bus", nullptr);
    const bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    return exists;
}

// Cancels the call's work once its time is up.
class Deadline {
public:
    // The thread starts in the body, once the mutex, condition and flag it uses exist. One
    // deadline covers the whole call: a search that takes 0.6 s of 0.95 leaves 0.35 s for the
    // steps after it.
    explicit Deadline(double seconds) : cancellable_(g_cancellable_new()) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock lock(mutex_);
            if (!ended_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; }))
                g_cancellable_cancel(cancellable_);
        });
    }
    // Setting the flag under the lock means the thread either sees it before waiting or is woken,
    // so a quick call does not sit out the full time. The cancellable is released only after the
    // join, as the thread may still be cancelling it.
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// Frees the error of a call, whichever return ends it. GLib wants the location empty when it is
// passed on; callers return at the first error, so one holder serves several steps.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    GError** out() { return &error; }
};

// The table owns copies of both strings and frees them with itself. The name is copied by length
// because a string_view need not end in a zero byte. The caller releases the table.
GHashTable* attributesFor(std::string_view service) {
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("service"), g_strndup(service.data(), service.size()));
    return attributes;
}

// Owns a list of items found by a search.
struct ItemList {
    GList* items = nullptr;
    explicit ItemList(GList* list) : items(list) {}
    // The source of a move is left null, which the destructor accepts, so the items are released
    // once.
    ItemList(ItemList&& other) noexcept : items(std::exchange(other.items, nullptr)) {}
    ItemList& operator=(ItemList&&) = delete;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

} // namespace

struct SecretKeychain::Impl {
    Logger& logger;
    SecretService* service = nullptr;
    // Set with the first report and cleared by the next read, update, add or removal that
    // succeeds, so a later outage is logged again.
    bool saidUnavailable = false;

    ~Impl() { drop(); }

    // Letting the proxy go also lets its bus connection go, so the next call connects afresh.
    void drop() {
        if (service) g_object_unref(service);
        service = nullptr;
    }

    // Says once why the keyring cannot be reached, and forgets a connection that failed.
    KeychainStatus unavailable(const GError* error, bool keepConnection = false) {
        if (!saidUnavailable) {
            saidUnavailable = true;
            logger.log(LogLevel::info, "keychain",
                       std::string("the keyring is unavailable: ") + (error ? error->message : "it is locked"));
        }
        if (!keepConnection) drop();
        return KeychainStatus::unavailable;
    }

    // A slow service keeps its connection for the next call; another error drops it.
    KeychainStatus failure(const GError* error, GCancellable* cancellable) {
        // Cancelled by the deadline: the service did not answer in time.
        if (g_cancellable_is_cancelled(cancellable)) return unavailable(error, true);
        return unavailable(error);
    }

    // Returns the kept connection or opens one; null with `error` set on failure. A connection
    // found closed is dropped first. The pointer belongs to `Impl`, and callers must not release
    // it.
    SecretService* ensure(GCancellable* cancellable, GError** error) {
        if (service && g_dbus_connection_is_closed(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)))) drop();
        if (service) return service;
        if (!sessionBusNamed()) {
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no session bus");
            return nullptr;
        }
        // A service of our own rather than the shared one, so that a failed one can be let go.
        service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancellable, error);
        if (!service) return nullptr;
        // The session bus going away must not end the application.
        GDBusConnection* connection = g_dbus_proxy_get_connection(G_DBUS_PROXY(service));
        g_dbus_connection_set_exit_on_close(connection, FALSE);
        if (g_dbus_connection_is_closed(connection)) {
            // `drop` sets `service` to null, so the return below reports failure along with the
            // error.
            drop();
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CLOSED, "the session bus connection is closed");
        }
        return service;
    }

    // The items of a service, locked ones included; never unlocks anything.
    std::optional<ItemList> search(std::string_view name, bool loadSecrets, GCancellable* cancellable, GError** error) {
        auto* s = ensure(cancellable, error);
        if (!s) return std::nullopt;
        GHashTable* attributes = attributesFor(name);
        // Without SECRET_SEARCH_ALL the search stops at one match. Secrets are loaded for `read`
        // alone; the other calls need just the items and their locked state.
        auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
        GList* items = secret_service_search_sync(s, schema(), attributes, flags, cancellable, error);
        g_hash_table_unref(attributes);
        // A null list also means that nothing matched, so the error decides: none for a failed
        // search, an empty list for no match.
        if (error && *error) {
            g_list_free_full(items, g_object_unref);
            return std::nullopt;
        }
        return ItemList(items);
    }

    // The pointer is borrowed from the list and must not outlive it. Null means that the list is
    // empty or holds locked items only.
    static SecretItem* firstUnlocked(const ItemList& list) {
        for (GList* l = list.items; l; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            if (!secret_item_get_locked(item)) return item;
        }
        return nullptr;
    }
};

// The temporary is copied while `service` is still null, so its destructor releases nothing that
// the copy holds.
SecretKeychain::SecretKeychain(Logger& logger) : impl_(std::make_unique<Impl>(Impl{logger})) {}

SecretKeychain::~SecretKeychain() = default;

KeychainRead SecretKeychain::read(std::string_view service) const {
    Deadline deadline(kTimeoutSeconds);
    ErrorHolder error;
    auto items = impl_->search(service, true, deadline.cancellable(), error.out());
    if (!items) return {impl_->failure(error.error, deadline.cancellable()), std::nullopt};
    if (!items->items) return {KeychainStatus::itemNotFound, std::nullopt};
    auto* item = Impl::firstUnlocked(*items);
    if (!item) return {impl_->unavailable(nullptr, true), std::nullopt};
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return {KeychainStatus::failed, std::nullopt};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The length is passed on, so data with zero bytes inside comes back whole.
    std::string data(bytes, length);
    secret_value_unref(value);
    impl_->saidUnavailable = false;
    return {KeychainStatus::success, std::move(data)};
}

KeychainStatus SecretKeychain::update(std::string_view service, std::string_view data) {
    Deadline deadline(kTimeoutSeconds);
    ErrorHolder error;
    auto items = impl_->search(service, false, deadline.cancellable(), error.out());
    if (!items) return impl_->failure(error.error, deadline.cancellable());
    if (!items->items) return KeychainStatus::itemNotFound;
    auto* item = Impl::firstUnlocked(*items);
    if (!item) return impl_->unavailable(nullptr, true);
    // Only the first unlocked item is changed, even when several match. The value holds its own
    // copy of the data.
    SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain");
    const bool stored = secret_item_set_secret_sync(item, value, deadline.cancellable(), error.out());
    secret_value_unref(value);
    if (!stored) return impl_->failure(error.error, deadline.cancellable());
    impl_->saidUnavailable = false;
    return KeychainStatus::success;
}

KeychainStatus SecretKeychain::add(std::string_view service, std::string_view data) {
    Deadline deadline(kTimeoutSeconds);
    ErrorHolder error;
    auto items = impl_->search(service, false, deadline.cancellable(), error.out());
    if (!items) return impl_->failure(error.error, deadline.cancellable());
    // One item per service: adding beside an existing one fails, as updating is the way to change it.
    if (items->items) return KeychainStatus::failed;
    // `service` is set here, since the search above succeeded and that needs a connection.
    SecretCollection* collection = secret_collection_for_alias_sync(
        impl_->service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.cancellable(), error.out());
    if (!collection) {
        // No default keyring: creating one would ask the user for a password.
        if (!error.error) return impl_->unavailable(nullptr, true);
        return impl_->failure(error.error, deadline.cancellable());
    }
    if (secret_collection_get_locked(collection)) {
        g_object_unref(collection);
        return impl_->unavailable(nullptr, true);
    }
    GHashTable* attributes = attributesFor(service);
    SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain");
    const std::string label = "Stillwend: " + std::string(service);
    SecretItem* item = secret_item_create_sync(collection, schema(), attributes, label.c_str(), value,
                                               SECRET_ITEM_CREATE_NONE, deadline.cancellable(), error.out());
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    g_object_unref(collection);
    if (!item) return impl_->failure(error.error, deadline.cancellable());
    g_object_unref(item);
    impl_->saidUnavailable = false;
    return KeychainStatus::success;
}

KeychainStatus SecretKeychain::removeAll(std::string_view service) {
    Deadline deadline(kTimeoutSeconds);
    ErrorHolder error;
    auto items = impl_->search(service, false, deadline.cancellable(), error.out());
    if (!items) return impl_->failure(error.error, deadline.cancellable());
    if (!items->items) return KeychainStatus::itemNotFound;
    // Deleting a locked item would ask the user to unlock it.
    for (GList* l = items->items; l; l = l->next)
        if (secret_item_get_locked(static_cast<SecretItem*>(l->data))) return impl_->unavailable(nullptr, true);
    // Reached only when no item is locked, so a mixed set is refused before anything goes. A
    // failure here stops the loop; items already deleted stay deleted.
    for (GList* l = items->items; l; l = l->next)
        if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), deadline.cancellable(), error.out()))
            return impl_->failure(error.error, deadline.cancellable());
    impl_->saidUnavailable = false;
    return KeychainStatus::success;
}

} // namespace platform::linux_backend
