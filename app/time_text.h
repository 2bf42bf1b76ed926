// The text of a clock value for the time read-outs.
#pragma once

#include <QLocale>
#include <QString>

namespace qxj {

// `days` as hours, minutes and seconds in the order and with the separators of the locale's long
// time format. A clock is a duration, not a time of day: the hours count on past 12 and 24, and the
// day half and time zone of the format are left out.
QString TimeText(double days, const QLocale& locale = QLocale());

}  // namespace qxj
