#pragma once

#include "QNHTTPQuery.h"

// A query that posts its own copy of a body.
class _QNUploadHTTPQuery : public _QNHTTPQuery
{
public:
    _QNUploadHTTPQuery(const std::string& url, const void* data, int size, uint64_t serial);
    void Start() override;
    const std::string& GetBody() const { return _body; }

private:
    std::string _body;
};
