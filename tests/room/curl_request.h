#pragma once
// The room tests' own requests to their servers, with libcurl, each on a
// fresh connection: what a member could send with curl, past the game.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace vm::test {

struct CurlAnswer {
  long status = 0;  // 0 when no answer came back
  std::string headers;
  std::string body;
};

struct CurlRequest {
  std::string method;
  std::string url;
  std::vector<std::string> headers;
  const std::string* body = nullptr;
  std::string caFile;       // the certificate an https server is checked by
  std::string credentials;  // "user:password", or none
};

inline size_t curlCollect(char* p, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(p, size * n);
  return size * n;
}

inline CurlAnswer curlRequest(const CurlRequest& r) {
  CurlAnswer a;
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, curlCollect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, curlCollect);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &a.headers);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  if (!r.credentials.empty()) curl_easy_setopt(c, CURLOPT_USERPWD, r.credentials.c_str());
  curl_slist* list = nullptr;
  for (const std::string& h : r.headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  if (r.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (r.body) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
  }
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(c);
  return a;
}

// The body of a LOCK that asks for the file alone.
inline const std::string kExclusiveLockBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:lockinfo xmlns:D=\"DAV:\"><D:lockscope>"
    "<D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockinfo>";

// The lock token of a LOCK's answer headers, with its angle brackets; ""
// when there is none.
inline std::string lockTokenOf(const std::string& headers) {
  const size_t at = headers.find("Lock-Token: <");
  if (at == std::string::npos) return "";
  const size_t end = headers.find('>', at);
  if (end == std::string::npos) return "";
  return headers.substr(at + 12, end - at - 11);
}

}  // namespace vm::test
