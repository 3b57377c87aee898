/*
 * Runs CurlHttpClient against an httplib server that each test starts on a loopback port picked by
 * the system. The server answers on threads of its own while the test thread turns the Qt loop,
 * through which completions arrive. Tests go through the fixture's send, which waits for the
 * completion, or call the static perform and get the result straight back. Handlers that could run
 * on share a flag under a mutex, and teardown sets it before stopping the server so that the join
 * can finish. The last two tests count destroyed captures to learn on which thread a completion
 * ends.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/linux/CurlHttpClient.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/tests/QtWait.hpp"

using namespace platform;
using namespace platform::linux_backend;
using platform::testing::waitUntil;

namespace {

// A small server on 127.0.0.1 for the client to talk to.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
            // Not the default 200, so a passing check shows that the status was taken from this
            // answer.
            response.status = 201;
            response.set_header("X-Echo", request.get_header_value("X-Corve-Client"));
            // The value alone would not show whether the field arrived twice, so the number of
            // fields goes back too.
            response.set_header("X-Header-Count", std::to_string(request.get_header_value_count("X-Corve-Client")));
            response.set_content("hello", "text/plain");
        });
        server.Put("/body", [](const httplib::Request& request, httplib::Response& response) {
            response.status = 200;
            response.set_content(request.body, request.get_header_value("Content-Type").c_str());
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("{\"error\":{\"code\":\"nope\",\"message\":\"Not here\"}}", "application/json");
        });
        server.Get("/health", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Date", "Tue, 01 Dec 2026 10:00:00 GMT");
            response.set_content("ok", "text/plain");
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex);
            // The predicate reads the flag directly because the wait holds the mutex; isStopping()
            // would lock it a second time. Ten seconds outlasts the 0.3 s timeout of the test that
            // waits for an answer here.
            released.wait_for(lock, std::chrono::seconds(10), [this] { return stopping; });
            response.set_content("late", "text/plain");
        });
        // Sends forever, in pieces, without announcing a length.
        server.Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
            // httplib calls the provider again and again until it returns false, which happens
            // here on teardown or when a write fails because the client has gone.
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this](std::size_t, httplib::DataSink& sink) {
                                                      // Pieces of 16 KiB cross a bound of 100 KiB in the
                                                      // seventh one: six make 96 KiB, seven 112 KiB.
                                                      const std::string piece(16 * 1024, 'e');
                                                      return !isStopping() && sink.write(piece.data(), piece.size());
                                                  });
        });
        // Announces a length past any small bound.
        server.Get("/announced", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(300 * 1024, 'a'), "application/octet-stream");
        });
        // One byte every 50 ms: always some progress, never an end.
        server.Get("/trickle", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
                // This gives at most 20 bytes a second, so a size bound of any reasonable size is
                // not what ends the transfer.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return !isStopping() && sink.write("t", 1);
            });
        });
        server.Get("/to-plain-http", [this](const httplib::Request&, httplib::Response& response) {
            // The target is this same server, which would answer, so an error can only come from
            // the redirect being refused. The port is read when a request arrives, after the bind
            // below has set it.
            response.set_redirect("http://127.0.0.1:" + std::to_string(port) + "/echo");
        });
        // Binding apart from listening makes the port known here, before the server thread starts
        // and before a test calls url().
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // listen_after_bind blocks until stop(), hence the thread. The loop below holds the test
        // back until the server is running.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void TearDown() override {
        {
            // Setting the flag under the mutex keeps /slow from missing the wake-up between its
            // check of the predicate and its sleep.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        released.notify_all();
        // Makes listen_after_bind return, so it has to come before the join. The handlers were
        // released first because the server waits for the ones still running.
        server.stop();
        thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Called from server threads, and takes the mutex itself, so the caller must not hold it.
    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Starts the request, runs afterSend while it is in flight, then turns the Qt loop until the
    // completion has filled the result. A missing answer fails the test but still returns an error
    // value, so callers can inspect the result either way.
    HttpResult send(HttpRequest request, CancellationToken token = {}, std::function<void()> afterSend = {}) {
        std::optional<HttpResult> result;
        client.send(std::move(request), token, [&](HttpResult r) { result = std::move(r); });
        if (afterSend) afterSend();
        // Longer than the 5 s timeout most tests give, so the client's own timeout reports first.
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 15));
        return result.value_or(HttpResult(HttpError{HttpErrorCode::other, "no answer"}));
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by the mutex, since the test thread writes it and server threads read it.
    bool stopping = false;

    // Members are destroyed in reverse order, so the client goes before the queues and the loop it
    // was built with. Keep it declared last.
    QtRunLoop loop;
    ThreadQueueFactory queues;
    CurlHttpClient client{loop, queues};
};

TEST_F(HttpClientTest, StatusHeadersAndBodyOfTheFinalResponse) {
    // The two names differ only in case and so are the same HTTP header; the second value must
    // win.
    auto result = send({"GET", url("/echo"), {{"X-Corve-Client", "first"}, {"x-corve-client", "mac"}}, "", 5});
    const auto& response = std::get<HttpResponse>(result);
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "hello");
    EXPECT_EQ(response.header("x-echo"), "mac") << "a header given twice is sent once, with the last value";
    EXPECT_EQ(response.header("X-Header-Count"), "1");
    EXPECT_EQ(response.header("content-type"), "text/plain");
}

TEST_F(HttpClientTest, BodiesErrorStatusesAndHeadRequests) {
    // Here and below, std::get throws if the result is an error, which gtest reports as a failure
    // of the test.
    auto put =
        std::get<HttpResponse>(send({"PUT", url("/body"), {{"Content-Type", "application/json"}}, "{\"a\":1}", 5}));
    EXPECT_EQ(put.status, 200);
    EXPECT_EQ(put.body, "{\"a\":1}");
    EXPECT_EQ(put.header("Content-Type"), "application/json");

    auto missing = std::get<HttpResponse>(send({"GET", url("/missing"), {}, "", 5}));
    EXPECT_EQ(missing.status, 404) << "an error status is an answer, not a transport failure";
    EXPECT_NE(missing.body.find("Not here"), std::string::npos);

    // httplib answers HEAD with the GET handler's headers and sends no body, so the client must
    // finish without waiting for one.
    auto head = std::get<HttpResponse>(send({"HEAD", url("/health"), {}, "", 5}));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Date"), "Tue, 01 Dec 2026 10:00:00 GMT");
    EXPECT_TRUE(head.body.empty());
}

TEST_F(HttpClientTest, AServerThatDoesNotAnswerTimesOut) {
    const auto start = std::chrono::steady_clock::now();
    auto result = send({"GET", url("/slow"), {}, "", 0.3});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).code, HttpErrorCode::timedOut);
    // Loose enough for a slow machine, yet below the 10 s for which the handler holds its answer,
    // so a late answer cannot pass as a timeout.
    EXPECT_LT(took, 5.0);
}

TEST_F(HttpClientTest, BodiesStopAtTheirBoundAndRequestsAtTheirDeadline) {
    struct Case {
        const char* name;
        HttpRequest request;
        std::string error; // empty: an answer
    };
    // A deadline of 0 does not end a request at once: the case at exactly the bound passes 0 and
    // gets its answer.
    auto request = [&](const char* path, std::uint64_t bound, double deadline) {
        HttpRequest r{"GET", url(path), {}, "", 5};
        r.maxBodySize = bound;
        r.deadline = deadline;
        return r;
    };
    // The bound is inclusive: 300 * 1024 is 307200 bytes, just what /announced sends, and passes,
    // while 100 * 1024 gives the 102400 of the messages. The trickle sends about 20 bytes in its
    // one second, far below its bound of 1048576, so only the deadline can end it.
    const Case cases[] = {
        {"endless body", request("/endless", 100 * 1024, 0), "the answer is larger than 102400 bytes"},
        {"announced past the bound", request("/announced", 100 * 1024, 0), "the answer is larger than 102400 bytes"},
        {"exactly the bound", request("/announced", 300 * 1024, 0), ""},
        {"trickle past the deadline", request("/trickle", 1 << 20, 1), "not finished within 1 s"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // perform returns the result itself, so no loop has to turn and the time measured is the
        // transfer's own.
        auto result = CurlHttpClient::perform(c.request, {});
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %.2f s\n", c.name, took);
        // Below the 5 s timeout set in every request, so the bound or the deadline must have ended
        // it, not that timeout.
        EXPECT_LT(took, 4.0) << c.name;
        if (c.error.empty()) {
            // The streamed message is evaluated only on failure, so the std::get for the error
            // does not run when there is an answer.
            ASSERT_TRUE(std::holds_alternative<HttpResponse>(result))
                << c.name << ": " << std::get<HttpError>(result).message;
            EXPECT_EQ(std::get<HttpResponse>(result).body.size(), c.request.maxBodySize) << c.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<HttpError>(result)) << c.name;
        EXPECT_EQ(std::get<HttpError>(result).message, c.error) << c.name;
        // rfind with position 0 tests for a prefix: only the trickle's message starts with "not
        // finished" and expects timedOut.
        EXPECT_EQ(std::get<HttpError>(result).code,
                  c.error.rfind("not finished", 0) == 0 ? HttpErrorCode::timedOut : HttpErrorCode::other)
            << c.name;
    }
}

TEST_F(HttpClientTest, ABodyGoesToTheGivenFileAndNoneOfItStaysInMemory) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    HttpRequest request{"GET", url("/announced"), {}, "", 5};
    // The descriptor still belongs to the FILE: the lseek below needs it open after the transfer,
    // and fclose closes it.
    request.bodyFile = ::fileno(file);
    auto result = CurlHttpClient::perform(request, {});
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
    EXPECT_EQ(std::get<HttpResponse>(result).status, 200);
    EXPECT_TRUE(std::get<HttpResponse>(result).body.empty());
    // The offset of the end is the file's size, so this checks that the whole body of 307200 bytes
    // was written.
    EXPECT_EQ(::lseek(::fileno(file), 0, SEEK_END), 300 * 1024);
    std::fclose(file);
}

TEST_F(HttpClientTest, CancellingStopsARequestInFlight) {
    CancellationToken token;
    // The timer fires while send turns the loop, 0.1 s into a request that may take 30 s. It
    // cancels a copy of the token, so copies must share their state for this to reach the request.
    auto result =
        send({"GET", url("/slow"), {}, "", 30}, token, [&] { loop.postAfter(0.1, [token] { token.cancel(); }); });
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).code, HttpErrorCode::cancelled);
}

TEST_F(HttpClientTest, PlainHttpOnlyToThisMachineAndNeverThroughARedirect) {
    struct Case {
        std::string url;
        HttpErrorCode code;
    };
    // In the second URL the part before the @ is user information and the host is example.com; in
    // the third, localhost is only the start of a longer name. Comparing the beginning of the URL
    // would let both through. The ftp URL is refused for its scheme although it names this
    // machine.
    const std::vector<Case> refused = {
        {"http://example.com/health", HttpErrorCode::insecureRefused},
        {"http://127.0.0.1@example.com/", HttpErrorCode::insecureRefused},
        {"http://localhost.example.com/", HttpErrorCode::insecureRefused},
        {"ftp://127.0.0.1/", HttpErrorCode::badURL},
        {"::not a url", HttpErrorCode::badURL},
    };
    for (const auto& c : refused) {
        auto result = send({"GET", c.url, {}, "", 5});
        ASSERT_TRUE(std::holds_alternative<HttpError>(result)) << c.url;
        EXPECT_EQ(std::get<HttpError>(result).code, c.code) << c.url;
    }
    auto redirected = send({"GET", url("/to-plain-http"), {}, "", 5});
    EXPECT_TRUE(std::holds_alternative<HttpError>(redirected)) << "redirects may lead to https only";
}

TEST_F(HttpClientTest, ARefusedConnectionIsReportedAsSuch) {
    // A port nobody listens on: take a free one, then give it back.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address asks the system for a free port, and getsockname then reads
    // back which one it gave.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(socket);
    const int freePort = ntohs(address.sin_port);
    auto result = send({"GET", "http://127.0.0.1:" + std::to_string(freePort) + "/", {}, "", 5});
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    // Differs from the code send falls back to without an answer, so a missing completion cannot
    // pass here.
    EXPECT_EQ(std::get<HttpError>(result).code, HttpErrorCode::cannotConnectToHost);
}

// Captured by a completion: notes whether it died on the main thread.
struct DeathWitness {
    // All three are references, so the loop and the counters must outlive the last copy of the
    // completion.
    const QtRunLoop& loop;
    std::atomic<int>& died;
    std::atomic<int>& diedOffMain;
    ~DeathWitness() {
        // Counted before died, so a test that has seen died reach its target reads a final
        // diedOffMain.
        if (!loop.isMainThread()) ++diedOffMain;
        ++died;
    }
};

TEST_F(HttpClientTest, AnswersAfterTheClientIsGoneAreDroppedOnTheMainThread) {
    auto owner = std::make_unique<CurlHttpClient>(loop, queues);
    bool called = false;
    std::atomic<int> died{0}, diedOffMain{0};
    auto witness = std::make_shared<DeathWitness>(loop, died, diedOffMain);
    // The witness is moved in, leaving the test no reference of its own; otherwise died could not
    // reach 1 while the test waits.
    owner->send({"GET", url("/echo"), {}, "", 5}, {}, [&, witness = std::move(witness)](HttpResult) { called = true; });
    // The loop has not turned since send, so no completion can have been delivered through it
    // before the client goes.
    owner.reset();
    EXPECT_TRUE(waitUntil([&] { return died == 1; }, 5));
    platform::testing::spin(0.3); // the transfer ends on its worker meanwhile
    EXPECT_FALSE(called);
    EXPECT_EQ(diedOffMain, 0);
}

TEST_F(HttpClientTest, CompletionsRunAndAreDestroyedOnTheMainThread) {
    constexpr int kRequests = 40;
    std::atomic<int> died{0}, diedOffMain{0};
    int onMain = 0;
    for (int i = 0; i < kRequests; ++i) {
        auto witness = std::make_shared<DeathWitness>(loop, died, diedOffMain);
        client.send({"GET", url("/health"), {}, "", 5}, {}, [&, witness = std::move(witness)](HttpResult) {
            // onMain is a plain int, and the check keeps any other thread from writing it.
            if (loop.isMainThread()) ++onMain;
        });
    }
    // Waits for the captures to die, not just for the calls, since a completion is destroyed only
    // after it has run.
    ASSERT_TRUE(waitUntil([&] { return died == kRequests; }, 15));
    EXPECT_EQ(onMain, kRequests);
    EXPECT_EQ(diedOffMain, 0);
}

} // namespace
