/*
 * Supplies the current local time through one replaceable clock and lays it out as text in three
 * fixed formats. The setter and the reader share a single stored function; while that is empty,
 * the system clock is read. Nothing locks it, so it must not be replaced while another thread asks
 * for the time.
 */
#include "core/support/local_clock.h"

#include <chrono>
#include <ctime>

namespace {
// A static inside the function is built on first use, so it is ready even for calls made while
// other globals are being initialized.
std::function<LocalDateTime()>& clock_override() {
    static std::function<LocalDateTime()> clock;
    return clock;
}

LocalDateTime system_now() {
    using namespace std::chrono;
    // Seconds and microseconds come from this one reading; two readings could straddle a second
    // and give a time that never was.
    const auto now = system_clock::now();
    const auto since_epoch = now.time_since_epoch();
    const std::time_t seconds = static_cast<std::time_t>(duration_cast<std::chrono::seconds>(since_epoch).count());
    long long micros = duration_cast<microseconds>(since_epoch).count() % 1000000;
    if (micros < 0)
        micros += 1000000;
    std::tm tm{};
    // Fills the local tm instead of the static buffer that localtime shares between threads.
    localtime_r(&seconds, &tm);
    LocalDateTime t;
    // The C library counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.microsecond = static_cast<int>(micros);
    return t;
}

QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }
QString year_text(int y) { return QString::number(y).rightJustified(4, QLatin1Char('0')); }
}  // namespace

LocalDateTime local_now() {
    const auto& clock = clock_override();
    return clock ? clock() : system_now();
}

void set_local_clock(std::function<LocalDateTime()> clock) { clock_override() = std::move(clock); }

QString format_date_time(const LocalDateTime& t) {
    return year_text(t.year) + QLatin1Char('-') + two(t.month) + QLatin1Char('-') + two(t.day) +
           QLatin1Char(' ') + two(t.hour) + QLatin1Char(':') + two(t.minute) + QLatin1Char(':') +
           two(t.second);
}

QString format_iso_date_time(const LocalDateTime& t) {
    QString s = year_text(t.year) + QLatin1Char('-') + two(t.month) + QLatin1Char('-') +
                two(t.day) + QLatin1Char('T') + two(t.hour) + QLatin1Char(':') + two(t.minute) +
                QLatin1Char(':') + two(t.second);
    // The zeros in front matter: 5000 microseconds must read ".005000", since ".5000" would be
    // half a second.
    if (t.microsecond != 0)
        s += QLatin1Char('.') + QString::number(t.microsecond).rightJustified(6, QLatin1Char('0'));
    return s;
}

QString format_compact_date_time(const LocalDateTime& t) {
    return year_text(t.year) + two(t.month) + two(t.day) + QLatin1Char('_') + two(t.hour) +
           two(t.minute) + two(t.second);
}
