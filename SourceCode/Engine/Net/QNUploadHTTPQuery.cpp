/*
 * Copies the body when constructed, so the caller may free its buffer at once; a size of zero or
 * less posts an empty body.
 */
#include "QNUploadHTTPQuery.h"

#include "HTTPClient.h"

_QNUploadHTTPQuery::_QNUploadHTTPQuery(const std::string& url, const void* data, int size, uint64_t serial)
    : _QNHTTPQuery(url, serial), _body(static_cast<const char*>(data), size > 0 ? static_cast<size_t>(size) : 0)
{
    SetKind(2);
}

void _QNUploadHTTPQuery::Start()
{
    SetFlag(kInProgress, true);
    HTTPClient::sharedInstance()->Post(GetUrl(), _body, this, GetSerial(), HasFlag(kProxyAllowed));
}
