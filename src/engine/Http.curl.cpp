/*
 * Runs one HTTP request per call through libcurl and turns the outcome into an HttpResponse. Each
 * Perform builds its own easy handle and header list, blocks until the transfer ends and releases
 * both, so calls on different threads share just the cancel flag. That flag, set by Cancel, is
 * checked before a transfer starts and polled by libcurl's progress callback while it runs. A
 * failure comes back as a response with an error text and status 0.
 */
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>

#include "engine/Http.h"

namespace engine {
namespace {

// libcurl hands over the body in pieces as it arrives. Returning anything but the byte count would
// end the transfer with a write error. Appending by length keeps zero bytes in the body.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* context) {
    static_cast<std::string*>(context)->append(data, size * count);
    return size * count;
}

class CurlHttpTransport : public HttpTransport {
public:
    CurlHttpTransport() {
        // curl_global_init is not thread-safe; the first transport is made before any worker
        // performs a request.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    // The flag is never cleared, so a cancelled transport also refuses every later request. It is
    // atomic because a transfer may be reading it on another thread.
    void Cancel() override { cancelled_ = true; }

    HttpResponse Perform(const HttpRequest& request, const HttpTimeouts& timeouts) override {
        HttpResponse response;
        if (cancelled_) {
            response.error = kHttpCancelled;
            return response;
        }
        CURL* curl = curl_easy_init();
        if (curl == nullptr) {
            response.error = "cannot start a transfer";
            return response;
        }
        // Starts empty, so after a failure an empty buffer means that libcurl gave no detail and
        // the general text for the code is used.
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl_slist* headers = nullptr;
        for (const auto& header : request.headers) {
            headers = curl_slist_append(headers, header.c_str());
        }
        // libcurl would otherwise hold larger bodies back for a "100 Continue" that plain
        // servers never send.
        headers = curl_slist_append(headers, "Expect:");

        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // required when transfers run on a thread
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(timeouts.connect.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
        // libcurl asks this about once a second, also while it waits for a silent server, so a
        // cancelled transfer ends within about a second instead of at its time-out.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenCancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled_);
        switch (request.method) {
            case HttpMethod::Get:
                curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
                break;
            case HttpMethod::Post:
                curl_easy_setopt(curl, CURLOPT_POST, 1L);
                break;
            case HttpMethod::Put:
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
                break;
            case HttpMethod::Delete:
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
                break;
        }
        // CURLOPT_POSTFIELDS keeps the pointer without copying, so request.body must stay alive
        // until curl_easy_perform returns. The explicit size lets the body hold zero bytes. The
        // option also makes the request a POST; for PUT and DELETE the custom method above
        // replaces just the verb.
        if (request.method != HttpMethod::Get) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        }

        CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        } else {
            // A transfer can break after part of the body came in; that part is dropped so a
            // failed response carries no half reply.
            response.status = 0;
            response.body.clear();
            response.error = code == CURLE_ABORTED_BY_CALLBACK ? kHttpCancelled
                             : errorBuffer[0] != '\0'          ? errorBuffer
                                                               : curl_easy_strerror(code);
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return response;
    }

private:
    static int AbortWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
    }

    std::atomic<bool> cancelled_{false};
};

}  // namespace

std::shared_ptr<HttpTransport> MakeCurlHttpTransport() {
    return std::make_shared<CurlHttpTransport>();
}

}  // namespace engine
