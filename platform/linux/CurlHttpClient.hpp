#pragma once

#include <memory>

#include "platform/HttpClient.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SerialQueue.hpp"

namespace platform::linux_backend {

// HTTP through libcurl, one request at a time on the worker queue "corve.http". Answers come
// back on the main loop; after the client is gone, pending answers are dropped. A completion is
// kept on the main loop while its transfer runs: it is run and destroyed there, also when it is
// dropped because the client went first, and never on "corve.http".
class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient(RunLoop& runLoop, QueueFactory& queues);
    ~CurlHttpClient() override;

    void send(HttpRequest request, CancellationToken token, std::function<void(HttpResult)> completion) override;

    // The blocking transfer itself; any thread.
    static HttpResult perform(const HttpRequest& request, const CancellationToken& token);

    struct Link;

private:
    std::shared_ptr<Link> link_;
    std::shared_ptr<SerialQueue> queue_;
};

} // namespace platform::linux_backend
