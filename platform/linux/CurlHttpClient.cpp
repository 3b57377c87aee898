/*
 * Runs each HTTP request as a blocking curl transfer on a worker queue and brings the answer back
 * to the main loop. A request's completion waits in a map under a number; only that number travels
 * with the worker's job, and the posted answer uses it to find the completion again. The transfer
 * checks the URL first, then feeds headers and body to a receiver through curl's callbacks, while
 * the progress callback watches for cancellation, stalls and the deadline. Whichever of these
 * ended the transfer decides the error that is reported.
 */
#include "platform/linux/CurlHttpClient.hpp"

#include "platform/HttpReceiver.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace platform::linux_backend {

// What the worker shares with the client. The completions themselves stay here, touched only on
// the main loop, so that the worker never holds (and never destroys) what a caller captured.
struct CurlHttpClient::Link {
    std::mutex mutex;
    RunLoop* runLoop; // null once the client is gone; guarded by the mutex
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, std::function<void(HttpResult)>> completions; // main loop only
};

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The %g format drops trailing zeros, so 30.0 reads "30 s" and 2.5 reads "2.5 s".
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", value);
    return text;
}

// Global curl setup must happen before the first handle and not from two threads at once;
// call_once makes late callers wait until the first one has finished it.
void initializeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme and host as curl itself will read them, so that the check and the transfer
// cannot disagree about where the request goes.
HttpResult checkURL(const std::string& url) {
    // An empty HttpResponse stands for "may be sent"; perform looks only at whether the result
    // holds an error.
    CURLU* parsed = curl_url();
    if (!parsed) return HttpError{HttpErrorCode::other, "out of memory"};
    HttpResult result = HttpResponse{};
    char* scheme = nullptr;
    char* host = nullptr;
    // The flags are 0, so curl guesses no scheme: "example.com/x" fails here as badURL rather than
    // being taken for http.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        result = HttpError{HttpErrorCode::badURL, "not a valid URL"};
    } else {
        const auto schemeName = lowercased(scheme);
        // Plain http passes only when isLoopbackHost accepts the host. The two refusals below stay
        // distinct: "ftp" gives badURL, while http to another machine gives insecureRefused.
        const bool allowed = schemeName == "https" || (schemeName == "http" && isLoopbackHost(host));
        if (schemeName != "https" && schemeName != "http")
            result = HttpError{HttpErrorCode::badURL, "unsupported scheme"};
        else if (!allowed)
            result = HttpError{HttpErrorCode::insecureRefused, "plain http is allowed only to this machine"};
    }
    // Both strings are allocated by curl and belong to this function. If parsing stopped early
    // they are still null, which curl_free accepts.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return result;
}

// State of one transfer, handed to the curl callbacks as their user pointer. It lives on the stack
// of perform and points at the caller's token, so it must not outlast that call.
struct Transfer {
    Transfer(const CancellationToken& cancellation, const HttpRequest& request)
        : token(&cancellation), receiver(request.maxBodySize, request.bodyFile) {}
    const CancellationToken* token;
    double timeout = 60;
    double deadline = 0; // 0: none
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastProgress;
    // Starting at -1 makes the first progress report differ even when no byte has moved, so it
    // counts as progress and restarts the stall clock.
    curl_off_t lastDown = -1;
    curl_off_t lastUp = -1;
    bool timedOut = false;
    bool pastDeadline = false;
    HttpReceiver receiver;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // Anything but the full count stops the transfer at once.
    return transfer->receiver.takeBody(std::string_view(data, size * count)) ? size * count : 0;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    return transfer->receiver.takeHeaderLine(std::string_view(data, size * count)) ? size * count : 0;
}

// A non-zero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK. That code is the
// same for each reason, so the flags set here tell perform which one it was; with neither flag set
// it was a cancellation.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->token->isCancelled()) return 1;
    const auto now = std::chrono::steady_clock::now();
    // Tested before progress is looked at, so that a transfer that keeps trickling bytes still
    // ends at its deadline.
    if (transfer->deadline > 0 &&
        std::chrono::duration<double>(now - transfer->started).count() >= transfer->deadline) {
        transfer->pastDeadline = true;
        return 1;
    }
    if (downloaded != transfer->lastDown || uploaded != transfer->lastUp) {
        transfer->lastDown = downloaded;
        transfer->lastUp = uploaded;
        transfer->lastProgress = now;
        return 0;
    }
    // The time-out measures silence, not total time. With a time-out of 60, a download that takes
    // ten minutes goes on as long as a byte count changes at least once a minute.
    if (std::chrono::duration<double>(now - transfer->lastProgress).count() > transfer->timeout) {
        transfer->timedOut = true;
        return 1;
    }
    return 0;
}

// Used only for failures that perform could not explain by the receiver, the size limit, the
// deadline or the progress callback. A CURLE_OPERATION_TIMEDOUT that arrives here came from a curl
// limit before the deadline, such as the connection time-out.
HttpErrorCode errorCode(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpErrorCode::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpErrorCode::cannotFindHost;
    case CURLE_COULDNT_CONNECT: return HttpErrorCode::cannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return HttpErrorCode::networkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED: return HttpErrorCode::secureConnectionFailed;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpErrorCode::badURL;
    default: return HttpErrorCode::other;
    }
}

} // namespace

CurlHttpClient::CurlHttpClient(RunLoop& runLoop, QueueFactory& queues)
    : link_(std::make_shared<Link>()), queue_(queues.makeQueue("corve.http")) {
    link_->runLoop = &runLoop;
    initializeOnce();
}

CurlHttpClient::~CurlHttpClient() {
    {
        // Taking the mutex waits out a worker that is just posting, so the run loop is not used
        // after this block.
        std::lock_guard lock(link_->mutex);
        link_->runLoop = nullptr;
    }
    // Pending answers are dropped here, on the main loop, with what they capture.
    std::map<std::uint64_t, std::function<void(HttpResult)>> dropped;
    // The swap leaves the shared map empty. A job still on the worker may release the last
    // reference to the Link, and then there is no completion left in it to be destroyed on that
    // thread.
    dropped.swap(link_->completions);
}

void CurlHttpClient::send(HttpRequest request, CancellationToken token, std::function<void(HttpResult)> completion) {
    // The counter and the map are used without the lock, so send must be called on the main loop.
    // Numbers are not reused, so a late answer cannot reach another request's completion.
    const auto id = link_->nextId++;
    link_->completions.emplace(id, std::move(completion));
    // The job holds the Link rather than the client, so it can finish after the client has been
    // destroyed.
    queue_->async([link = link_, request = std::move(request), token, id] {
        auto result = perform(request, token);
        // The lock is taken only after the blocking transfer, so the client's destructor never
        // waits for the network. It is held across the post to keep the run loop pointer valid.
        std::lock_guard lock(link->mutex);
        if (!link->runLoop) return;
        link->runLoop->post([link, id, result = std::move(result)]() mutable {
            auto found = link->completions.find(id);
            if (found == link->completions.end()) return; // the client is gone
            // Moved out and erased before the call, so the completion may send another request or
            // destroy the client without disturbing an entry in use.
            auto pending = std::move(found->second);
            link->completions.erase(found);
            pending(std::move(result));
        });
    });
}

HttpResult CurlHttpClient::perform(const HttpRequest& request, const CancellationToken& token) {
    // This method is static and can run before a client has been constructed.
    initializeOnce();
    if (token.isCancelled()) return HttpError{HttpErrorCode::cancelled, "cancelled"};
    if (auto refused = checkURL(request.url); std::holds_alternative<HttpError>(refused)) return refused;

    CURL* curl = curl_easy_init();
    if (!curl) return HttpError{HttpErrorCode::other, "cannot start a transfer"};

    Transfer transfer(token, request);
    // A time-out of zero or less means the default of 60 seconds, whereas a deadline of zero or
    // less means none at all.
    transfer.timeout = request.timeout > 0 ? request.timeout : 60;
    transfer.deadline = request.deadline > 0 ? request.deadline : 0;
    transfer.started = std::chrono::steady_clock::now();
    transfer.lastProgress = transfer.started;

    // Headers: one per name, the last value given winning; no "Expect: 100-continue" pause.
    std::vector<std::pair<std::string, std::string>> unique;
    for (const auto& [name, value] : request.headers) {
        // Names are compared without regard to case, and the first spelling is kept: "Accept" with
        // a followed by "accept" with b sends "Accept: b".
        auto same = std::find_if(unique.begin(), unique.end(),
                                 [&](const auto& h) { return lowercased(h.first) == lowercased(name); });
        if (same != unique.end())
            same->second = value;
        else
            unique.emplace_back(name, value);
    }
    // A name with a colon and no value tells curl to leave out a header it would otherwise add
    // itself.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : unique) {
        // Line breaks in a header would start a header of their own.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        // A header with an empty value has to be given to curl as "Name;", because "Name:" would
        // remove the header instead of sending it empty.
        headers = curl_slist_append(headers, (name + (value.empty() ? ";" : ": " + value)).c_str());
    }

    // The cap of 2e9 keeps the cast in range where long has 32 bits. A tiny time-out such as
    // 0.0004 s becomes 0 here and is raised to 1 below, since 0 would select curl's own default.
    const long timeoutMs = static_cast<long>(std::min(transfer.timeout * 1000.0, 2e9));
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // checkURL sees only the first address, so redirects are held to https here. Even a plain http
    // request to this machine can be redirected only to https.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Transfers run off the main thread, where curl must not use signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, timeoutMs));
    // The progress check ends the request at its deadline; curl's own limit stands behind it.
    if (transfer.deadline > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>(std::min(transfer.deadline * 1000.0 + 1000.0, 2e9))));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const std::string method = request.method.empty() ? "GET" : request.method;
    // An announced length past the bound is refused before the body starts.
    if (method != "HEAD" && request.maxBodySize < static_cast<std::uint64_t>(INT64_MAX))
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodySize));
    if (method == "HEAD") {
        // Setting only the method name to HEAD would leave curl waiting for a body.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || !request.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        // POST, PUT and PATCH go through here even with an empty body, so that a length of zero is
        // sent. Another method without a body, such as DELETE, changes only the method name.
        if (!request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
            // The explicit size lets the body contain zero bytes. curl does not copy the data, so
            // request.body must stay unchanged until the transfer ends.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    const CURLcode code = curl_easy_perform(curl);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - transfer.started).count();
    HttpResult result;
    // An HTTP error status is not a curl failure: a 404 arrives here and is returned as a response
    // with that status.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        auto& response = transfer.receiver.response();
        response.status = static_cast<int>(status);
        result = std::move(response);
    } else if (const auto& refused = transfer.receiver.failure()) {
        result = *refused;
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        result = HttpError{HttpErrorCode::other, HttpReceiver::tooLargeMessage(request.maxBodySize)};
    } else if (transfer.pastDeadline ||
               (transfer.deadline > 0 && code == CURLE_OPERATION_TIMEDOUT && elapsed >= transfer.deadline)) {
        result = HttpError{HttpErrorCode::timedOut, "not finished within " + seconds(transfer.deadline)};
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result = transfer.timedOut ? HttpError{HttpErrorCode::timedOut, "no progress within the time-out"}
                                   : HttpError{HttpErrorCode::cancelled, "cancelled"};
    } else {
        result = HttpError{errorCode(code), curl_easy_strerror(code)};
    }
    // curl keeps only a pointer to this list, so it can be freed only once the transfer is over.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace platform::linux_backend
