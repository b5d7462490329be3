// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A relay on the loopback between the program and the tests' PostgreSQL server, which a test
// turns into a link gone silent: it stops passing bytes on, both ways, without closing
// anything. It may also fall silent, or cut the connection, at the first message from the
// program that holds a given text (a COMMIT), just before passing it on or just after.
// Its own thread does the relaying, so that the program's blocking calls never stop it.

#include <QByteArray>
#include <QString>
#include <memory>

class Relais
{
public:
    // Relays 127.0.0.1:port() to the server's Unix socket `socket`.
    explicit Relais(const QString& socket);
    ~Relais();
    Relais(const Relais&) = delete;
    Relais& operator=(const Relais&) = delete;

    quint16 port() const;
    // The tests' server address (PLANORAMA_PG_URI) through the relay.
    static QString adresseParRelais(const QString& uri, quint16 port);
    // The Unix socket of the tests' server address.
    static QString socketDe(const QString& uri);

    // The connections open now fall silent; those opened later are relayed.
    void taire();
    // The silent connections pass bytes on again, what was held first.
    void reprendre();

    enum class Moment { Avant, Apres };
    enum class Maniere { Silence, Coupure };
    // At the first message from the program holding `texte`: silence or a cut, before the
    // server gets the message or once it has (a cut after it lets the server answer, then
    // drops the answer).
    void guetter(const QByteArray& texte, Moment moment, Maniere maniere);
    // True once that message came.
    bool declenche() const;

    // Round trips since the start or the last remettreAZero(), on every link: each time the
    // program speaks after the server answered (or first) counts one.
    int allersRetours() const;
    void remettreAZero();

private:
    struct Prive;
    std::unique_ptr<Prive> d;
};
