#pragma once

#include <QByteArray>

namespace Quillmarten {

// The program's own appcast feed holding `items`.
inline QByteArray programFeed(const QByteArray &items)
{
    return "<?xml version='1.0' encoding='utf-8'?>\n"
           "<rss version='2.0' xmlns:sparkle='https://quillmarten.example/xml-namespaces/appcast'>\n"
           "<channel><title>Quillmarten</title><link>https://quillmarten.example/</link>\n" +
           items + "\n</channel></rss>\n";
}

// One release of the program, whose web page is `page`.
inline QByteArray programFeedItem(const QByteArray &version, const QByteArray &page)
{
    return "<item><title>Quillmarten " + version + "</title><link>" + page + "</link><sparkle:version>" +
           version + "</sparkle:version><enclosure url='" + page +
           ".zip' length='10' type='application/zip'/></item>";
}

} // namespace Quillmarten
