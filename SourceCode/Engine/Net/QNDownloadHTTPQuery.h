#pragma once

#include "QNHTTPQuery.h"

// A query whose body the platform client writes to a file.
class _QNDownloadHTTPQuery : public _QNHTTPQuery
{
public:
    _QNDownloadHTTPQuery(const std::string& url, const std::string& path, uint64_t serial);
    void Start() override;
    const std::string& GetPath() const { return _path; }

private:
    std::string _path;
};
