/*
 * Hands its URL and target path to the platform client, with itself and its serial to identify
 * later reports.
 */
#include "QNDownloadHTTPQuery.h"

#include "HTTPClient.h"

_QNDownloadHTTPQuery::_QNDownloadHTTPQuery(const std::string& url, const std::string& path, uint64_t serial)
    : _QNHTTPQuery(url, serial), _path(path)
{
    SetKind(1);
}

void _QNDownloadHTTPQuery::Start()
{
    SetFlag(kInProgress, true);
    HTTPClient::sharedInstance()->Download(GetUrl(), _path, this, GetSerial(), HasFlag(kProxyAllowed));
}
