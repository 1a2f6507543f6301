// Serves the stand-in cloud with one demo shop until stopped, for running the terminal locally.
#include <openssl/crypto.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
#include <QMetaObject>
#include <QTextStream>
#include <iostream>
#include <string>
#include <thread>

#include "cloud_standin_server.h"

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cloud_standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in of the cloud service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption latest(QStringLiteral("latest-version"),
                                    QStringLiteral("The version the policy offers (default: this build's)."),
                                    QStringLiteral("version"), QStringLiteral(QUARNO_VERSION));
    const QCommandLineOption minimum(QStringLiteral("minimum-version"),
                                     QStringLiteral("The oldest version the policy lets run (default: this build's)."),
                                     QStringLiteral("version"), QStringLiteral(QUARNO_VERSION));
    parser.addOption(latest);
    parser.addOption(minimum);
    parser.process(app);

    CloudStandinServer server;
    if (server.start() == 0) {
        QTextStream(stderr) << "cloud_standin: could not listen on 127.0.0.1\n";
        return 1;
    }
    const auto demo = server.seedDemo();
    // The update screen reads a policy; a newer version comes with an installer to download.
    server.setVersionPolicy(QJsonObject{{QStringLiteral("latestVersion"), parser.value(latest)},
                                        {QStringLiteral("minimumVersion"), parser.value(minimum)},
                                        {QStringLiteral("changelog"), QStringLiteral("Stand-in release")}});
    if (parser.value(latest) != QStringLiteral(QUARNO_VERSION))
        server.setInstaller(QByteArrayLiteral("stand-in installer for ") + parser.value(latest).toUtf8());
    // The shop's mailbox: every code the stand-in "e-mails" is printed, so that a person can
    // register, verify an address or reset a password against it.
    server.setCodeListener([](const CloudStandinServer::SentCode& sent) {
        QTextStream mail(stdout);
        mail << "cloud_standin: e-mailed a " << sent.purpose << " code to " << sent.maskedAddress << ": " << sent.code
             << "\n";
        mail.flush();
    });
    QTextStream out(stdout);
    out << "port " << server.port() << "\n"
        << "base " << server.baseUrl().toString() << "\n"
        << "sign-in " << demo.userId << " / " << demo.password << " (shop " << demo.vendorId << ")\n"
        << "sign-in " << demo.cashierId << " / " << demo.cashierPassword << " (cashier)\n"
        << "ai scans answer the sample photos of tests/support/ai_samples\n"
        << "type \"chat TEXT\" here to relay TEXT to the shop's chat as " << demo.cashierId << "\n";
    out.flush();

    // The shop owner's other device: a line "rename-category OLD -> NEW" on the standard input
    // renames a category of the demo shop as the cloud would, for the counters' next restore;
    // "rename-taxonomy-category OLD -> NEW" renames a category of the cloud's global taxonomy, for
    // the counters' next taxonomy sync; "ticket-reply ID TEXT" and "ticket-status ID STATUS [NOTE]"
    // play the support team on a shop's ticket; "chat TEXT" relays TEXT as a message of the demo
    // cashier, which the counters' next chat poll brings.
    std::thread([&app, &server, vendorId = demo.vendorId, cashierId = demo.cashierId] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString command = QString::fromStdString(line).trimmed();
            QMetaObject::invokeMethod(&app, [&server, vendorId, cashierId, command] {
                QTextStream console(stdout);
                const QString chatVerb = QStringLiteral("chat ");
                if (command.startsWith(chatVerb) && !command.mid(chatVerb.size()).trimmed().isEmpty()) {
                    const QJsonObject sent = server.relayChatText(cashierId, command.mid(chatVerb.size()).trimmed());
                    console << "cloud_standin: relayed a chat message of " << cashierId << " to " << vendorId << ": "
                            << sent.value(QStringLiteral("messageId")).toString() << "\n";
                    return;
                }
                const QString shopVerb = QStringLiteral("rename-category ");
                const QString globalVerb = QStringLiteral("rename-taxonomy-category ");
                const qsizetype arrow = command.indexOf(QStringLiteral(" -> "));
                if (command.isEmpty()) return;
                if (QString report; server.supportCommand(command, &report)) {
                    console << report << "\n";
                    return;
                }
                const bool global = command.startsWith(globalVerb);
                if ((!global && !command.startsWith(shopVerb)) || arrow < 0) {
                    console << "cloud_standin: commands: rename-category OLD -> NEW, "
                               "rename-taxonomy-category OLD -> NEW, ticket-reply ID TEXT, "
                               "ticket-status ID STATUS [NOTE], chat TEXT\n";
                    return;
                }
                const qsizetype start = global ? globalVerb.size() : shopVerb.size();
                const QString from = command.mid(start, arrow - start).trimmed();
                const QString to = command.mid(arrow + 4).trimmed();
                if (global) {
                    const int renamed = to.isEmpty() ? 0 : server.renameTaxonomyCategory(from, to);
                    console << "cloud_standin: renamed " << renamed << " global taxonomy categor"
                            << (renamed == 1 ? "y" : "ies") << " \"" << from << "\" to \"" << to << "\"\n";
                    return;
                }
                const int renamed = to.isEmpty() ? 0 : server.renameShopCategory(vendorId, from, to);
                console << "cloud_standin: renamed " << renamed << " stored categor" << (renamed == 1 ? "y" : "ies")
                        << " \"" << from << "\" of " << vendorId << " to \"" << to << "\"\n";
            });
        }
    }).detach();

    // Nothing is kept: stopping the program (Ctrl+C) ends it.
    return app.exec();
}
