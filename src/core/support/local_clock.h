#pragma once

#include <QString>
#include <functional>

// A local date and time with microseconds, as the project file and the autosave
// snapshot stamp it.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    int microsecond = 0;
};

// The current local time (or the time a test installed).
LocalDateTime local_now();

// Replaces the clock, for tests; an empty function restores the system clock.
void set_local_clock(std::function<LocalDateTime()> clock);

// "%Y-%m-%d %H:%M:%S", as the project file's dates.
QString format_date_time(const LocalDateTime& t);
// ISO 8601 with a 'T' and six digits of microseconds, the fraction left out when zero.
QString format_iso_date_time(const LocalDateTime& t);
// "%Y%m%d_%H%M%S", as the proposed name of a new project.
QString format_compact_date_time(const LocalDateTime& t);
