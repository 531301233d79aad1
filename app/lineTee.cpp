#include "app/lineTee.h"

#include <utility>
#include <vector>

lineTee::lineTee(std::streambuf* target) : target(target) {}

void lineTee::setListener(std::function<void(const std::string&)> listener)
{
    const std::lock_guard<std::mutex> guard(lock);
    this->listener = std::move(listener);
}

std::string lineTee::lastLine()
{
    const std::lock_guard<std::mutex> guard(lock);
    return last;
}

lineTee::int_type lineTee::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

// Whatever the target takes is also what the lines are made of, so a
// failing standard output shows in the window no more than it printed.
// The listener is called outside the lock, so that it may print itself.
std::streamsize lineTee::xsputn(const char* s, std::streamsize n)
{
    std::vector<std::string> lines;
    std::function<void(const std::string&)> tell;
    std::streamsize written = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        written = target->sputn(s, n);
        lines = take(s, written);
        if (!lines.empty())
            tell = listener;
    }
    if (tell)
        for (const std::string& line : lines)
            tell(line);
    return written;
}

int lineTee::sync() { return target->pubsync(); }

std::vector<std::string> lineTee::take(const char* s, std::streamsize n)
{
    std::vector<std::string> lines;
    for (std::streamsize i = 0; i < n; ++i)
    {
        if (s[i] != '\n')
        {
            partial += s[i];
            continue;
        }
        last = std::move(partial);
        partial.clear();
        lines.push_back(last);
    }
    return lines;
}
