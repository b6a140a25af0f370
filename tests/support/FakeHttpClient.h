#pragma once

#include "Platform/HttpClient.h"

#include <QList>

#include <functional>

namespace Quillmarten {

// A transport that answers from the test's handler without any network. The handler may throw a
// NetworkError to stand for a transport failure. The status rule of HttpClient applies on top.
class FakeHttpClient : public HttpClient
{
public:
    std::function<HttpResponse(const HttpRequest &)> handler = [](const HttpRequest &) {
        return HttpResponse{200, {}, {}};
    };
    // Every request handed to the transport, in order.
    QList<HttpRequest> requests;

    QCoro::Task<HttpResponse> perform(HttpRequest request) override
    {
        requests.append(request);
        co_return handler(request);
    }
};

} // namespace Quillmarten
