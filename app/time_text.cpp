#include "time_text.h"

#include "match.h"

namespace qxj {

QString TimeText(double days, const QLocale& locale) {
    const ClockReading clock = SplitDays(days);
    const QString format = locale.timeFormat(QLocale::LongFormat);
    auto number = [](int64_t value, qsizetype letters) {
        return QString::number(value).rightJustified(letters >= 2 ? 2 : 1, QLatin1Char('0'));
    };
    QString text;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == QLatin1Char('\'')) {
            // Quoted text is copied as it stands; two quotes in a row stand for one.
            qsizetype j = i + 1;
            if (j < format.size() && format[j] == QLatin1Char('\'')) {
                text += c;
                i += 2;
                continue;
            }
            while (j < format.size()) {
                if (format[j] == QLatin1Char('\'')) {
                    if (j + 1 < format.size() && format[j + 1] == QLatin1Char('\'')) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += format[j++];
            }
            i = j + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'h': case 'H': text += number(clock.hours, run); break;
        case 'm': text += number(clock.minutes, run); break;
        case 's': text += number(clock.seconds, run); break;
        // Milliseconds, the day half (AP, ap, A, a) and the time zone have no place in a duration.
        case 'z': case 'a': case 'A': case 'p': case 'P': case 't': break;
        default: text += QString(run, c);
        }
        i += run;
    }
    // Dropping a day half or a zone leaves its separating space behind.
    return text.simplified();
}

}  // namespace qxj
