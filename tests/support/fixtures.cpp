/*
 * Sets up what the database and network tests stand on: a temporary folder, a keyed database
 * opened in it before each test, and a loopback port held once per process.
 */
#include "support/fixtures.h"

#include <arpa/inet.h>
#include <stdexcept>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TempFolder::TempFolder() { EXPECT_TRUE(m_dir.isValid()); }

void KeyedDatabaseTest::SetUp() { db = Database::open(databasePath(), kTestPassphrase); }

void KeyedDatabaseTest::reopen() {
    // Closed first: assigning the new database directly would open the file again while the old
    // connection still lived.
    db.reset();
    db = Database::open(databasePath(), kTestPassphrase);
}

QUrl refusingLocalAddress() {
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then reads back.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no local port could be held");
        // The descriptor stays open until the program ends: the port stays this program's.
        return ntohs(address.sin_port);
    }();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}
