#include "engine/network/HttpRequest.h"

namespace engine {

HttpRequest* HttpRequest::create() { return autoreleased(new HttpRequest()); }

HttpRequest::~HttpRequest() {
    if (target_) target_->release();
}

void HttpRequest::setResponseCallback(Ref* target, HttpCompletion completion) {
    // Retaining first keeps the object alive when the same target is set again.
    if (target) target->retain();
    if (target_) target_->release();
    target_ = target;
    completion_ = std::move(completion);
}

HttpResponse* HttpResponse::create(HttpRequest* request) { return autoreleased(new HttpResponse(request)); }

HttpResponse::HttpResponse(HttpRequest* request) : request_(request) {
    if (request_) request_->retain();
}

HttpResponse::~HttpResponse() {
    if (request_) request_->release();
}

}  // namespace engine
