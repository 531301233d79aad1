#pragma once
// A stream buffer that passes everything written to it on to another one,
// unchanged, and hands each completed line to a listener: the window shows
// the program's latest line while standard output still gets them all.

#include <functional>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

class lineTee : public std::streambuf
{
public:
    explicit lineTee(std::streambuf* target);

    // Called with each line, without its newline, on the thread that wrote
    // it. May be empty.
    void setListener(std::function<void(const std::string&)> listener);
    std::string lastLine(); // the latest completed line; empty before the first

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // Adds to the line being written; returns the lines completed. Called
    // under the lock.
    std::vector<std::string> take(const char* s, std::streamsize n);

    std::streambuf* target;
    std::mutex lock;
    std::string partial; // the line being written
    std::string last;
    std::function<void(const std::string&)> listener;
};
