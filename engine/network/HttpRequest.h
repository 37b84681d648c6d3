#pragma once
// One HTTP request of the engine's client. Besides the usual URL, method,
// headers and body, this engine build carries a push completion (for the
// push channel), an enciphered flag and the key of an enciphered request.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

using HttpCompletion = std::function<void(HttpClient* client, HttpResponse* response)>;
// Hand-over of push-stream text: (tag string, text, status code, error text).
using PushCompletion = std::function<void(const std::string& tag, const std::string& text, long code,
                                          const std::string& error)>;

class HttpRequest : public Ref {
public:
    enum class Type { Get, Post, Put, Delete };

    static HttpRequest* create();
    ~HttpRequest() override;

    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    void setRequestData(const char* data, size_t length) { body_.assign(data, data + length); }
    const std::vector<char>& getRequestData() const { return body_; }
    void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }

    // The completion runs on the main thread with the response. `target` is
    // retained until the request is destroyed, so the completion's owner
    // lives at least as long as the transfer.
    void setResponseCallback(Ref* target, HttpCompletion completion);
    const HttpCompletion& getCompletion() const { return completion_; }
    Ref* getTarget() const { return target_; }

    // Completion for the stream data of the push channel; it runs on the
    // main thread, once per hand-over.
    void setPushCallback(PushCompletion completion) { pushCompletion_ = std::move(completion); }
    const PushCompletion& getPushCallback() const { return pushCompletion_; }

    void setEnciphered(bool on) { enciphered_ = on; }
    bool isEnciphered() const { return enciphered_; }
    void setEncipherKey(const std::string& key) { encipherKey_ = key; }
    const std::string& getEncipherKey() const { return encipherKey_; }

private:
    HttpRequest() = default;
    std::string url_;
    Type type_ = Type::Get;
    std::vector<char> body_;
    std::vector<std::string> headers_;
    std::string tag_;
    Ref* target_ = nullptr;
    HttpCompletion completion_;
    PushCompletion pushCompletion_;
    bool enciphered_ = false;
    std::string encipherKey_;
};

class HttpResponse : public Ref {
public:
    static HttpResponse* create(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return request_; }
    bool isSucceed() const { return succeed_; }
    // The HTTP status of the reply, or -1 when the transfer itself failed
    // (no connection, time-out, reset) before any status arrived.
    long getResponseCode() const { return responseCode_; }
    const std::vector<char>& getResponseData() const { return data_; }
    const std::vector<char>& getResponseHeader() const { return header_; }
    // The transfer's error text, empty when it succeeded.
    const std::string& getErrorBuffer() const { return error_; }

    void setSucceed(bool on) { succeed_ = on; }
    void setResponseCode(long code) { responseCode_ = code; }
    std::vector<char>& responseData() { return data_; }
    std::vector<char>& responseHeader() { return header_; }
    void setErrorBuffer(const std::string& text) { error_ = text; }

private:
    explicit HttpResponse(HttpRequest* request);
    HttpRequest* request_;
    bool succeed_ = false;
    long responseCode_ = -1;
    std::vector<char> data_;
    std::vector<char> header_;
    std::string error_;
};

}  // namespace engine
