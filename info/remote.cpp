/*
 * Builds the addresses of the published files and fetches them with libcurl under time and size
 * limits. A transfer collects its body in an Answer through AppendBlock and can be ended by
 * CancelCheck. Log lines are gathered in a list, which the two-argument DownloadText writes out
 * itself and the longer overload leaves to its caller.
 */
#include "info/remote.h"

#include <curl/curl.h>

#include <fmt/format.h>

#include "script/log.h"

namespace Info {

namespace {

std::string& BaseOverride() {
    static std::string base;
    return base;
}

std::string UrlOf(const char* fileName) {
    std::string url = RemoteBase();
    // Trailing slashes are dropped so that exactly one separates base and name: a base ending in
    // "/data//" gives "/data/flags.json".
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url + "/" + fileName;
}

}  // namespace

std::string RemoteBase() { return BaseOverride().empty() ? std::string(kRemoteBaseUrl) : BaseOverride(); }

void SetRemoteBase(std::string_view base) { BaseOverride() = std::string(base); }

std::string FlagsUrl() { return UrlOf(kFlagsFileName); }

std::string NotesUrl() { return UrlOf(kNotesFileName); }

}  // namespace Info

namespace {

// Lives on the stack of DownloadText for one transfer; `tooLarge` lets it report the size cap
// instead of libcurl's general write error.
struct Answer {
    std::string body;
    bool tooLarge = false;
};

// Refusing a block (returning less than its size) makes libcurl abort the transfer.
size_t AppendBlock(char* data, size_t size, size_t count, void* target) {
    auto* answer = static_cast<Answer*>(target);
    const size_t bytes = size * count;
    // The subtraction can't wrap, since each block is checked before it is added and the body
    // never exceeds the cap. With 2097000 bytes held, a block of 152 still fits and one of 153 is
    // refused.
    if (bytes > Info::kMaxAnswerBytes - answer->body.size()) {
        answer->tooLarge = true;
        return 0;
    }
    answer->body.append(data, bytes);
    return bytes;
}

// A non-zero answer makes libcurl abort the transfer.
int CancelCheck(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

}  // namespace

bool PrepareDownloads() {
    // The static initialiser runs the global set-up once, however often this is called.
    static const bool prepared = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return prepared || true;
}

std::string DownloadText(const std::string& url, std::string_view tag) {
    DownloadLines lines;
    std::string text = DownloadText(url, tag, lines, nullptr);
    for (const DownloadLine& line : lines) {
        Logger::Write(line.level, line.text);
    }
    return text;
}

std::string DownloadText(const std::string& url, std::string_view tag, DownloadLines& lines,
                         const std::atomic<bool>* cancel) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return {};
    }
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Info::kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Info::kTotalTimeoutMs);
    // Stops early when the server announces a larger size; AppendBlock enforces the cap when no
    // size is announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Info::kMaxAnswerBytes));
    // The game is multi-threaded; time-outs must not be delivered as signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A moved file is a failure, not a hint to go elsewhere; certificates are checked as usual.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (cancel != nullptr) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CancelCheck);
        // The option takes a plain void pointer, hence the const_cast; CancelCheck casts back to
        // const and only loads the flag.
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
        // libcurl leaves progress callbacks off by default, so without this CancelCheck would
        // never run.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode result = curl_easy_perform(curl);
    // Stays 0 when no response arrived, and the last log line then shows 0.
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);

    // A transfer cut short (time-out, size cap, broken connection) may still carry a 200 header.
    if (result != CURLE_OK) {
        const std::string why = answer.tooLarge || result == CURLE_FILESIZE_EXCEEDED
                                    ? fmt::format("answer larger than {} bytes", Info::kMaxAnswerBytes)
                                    : std::string(curl_easy_strerror(result));
        lines.push_back({LogLevel::Error, fmt::format("{} Download of '{}' failed: {}", tag, url, why)});
    }
    // Redirects and error pages such as 404 also end with CURLE_OK, so the status code must be
    // checked too. After a failed transfer both error lines are logged, the reason first.
    if (result == CURLE_OK && code == 200) {
        lines.push_back({LogLevel::Info, fmt::format("{} Successfully got json file", tag)});
        return std::move(answer.body);
    }
    lines.push_back({LogLevel::Error, fmt::format("{} Failed to get json file, status code: {}", tag, code)});
    return {};
}

// A null base becomes "", which restores the default address; a string_view must not be built from
// a null pointer.
extern "C" void VarnwrightSetInfoBase(const char* base) { Info::SetRemoteBase(base != nullptr ? base : ""); }
