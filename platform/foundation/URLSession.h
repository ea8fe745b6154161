#pragma once

#include <memory>

class URLSessionDataDelegate;
class URLSessionDataTask;
struct URLRequest;

// A URL session with the default configuration, on libcurl. Every resumed task runs on a private
// thread of its own; the delegate's callbacks are serialised, so the session behaves like one
// with its own serial delegate queue. Only "https" is spoken, redirects included; certificates
// and host names are always verified against the system's trust anchors plus, when the
// environment variable OV_TRUST_ANCHOR names a PEM file, the certificates in that file (read
// when a task is made; a file that cannot be read fails the task). A request that carries a
// body, or is no GET, follows a redirect only to the same scheme, host and port: a redirect
// elsewhere fails the task before anything is sent there, so a form is never posted to a host
// it was not meant for. A connection stays open after a task without a body, for a later task
// of any session to the same server that trusts the same anchors; a few are kept process-wide.
class URLSession
{
public:
    // The delegate is not owned and must outlive the session.
    explicit URLSession(URLSessionDataDelegate* delegate);
    // Cancels what still runs and waits for it, as invalidateAndCancel followed by a wait.
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // Null once the session is invalidated.
    std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(const URLRequest& request);

    // Lets the running tasks finish and returns when no callback can come any more; tasks not
    // yet resumed never run. The session makes no tasks afterwards.
    void finishTasksAndInvalidate();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
