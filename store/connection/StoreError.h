// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The exceptions of the store: every failed Qt SQL call and every refused dataset operation
// becomes one of these, and the windows' error handler shows its text.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace store {

class StoreError : public std::exception {
public:
    explicit StoreError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }
    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

// What kind of failure the engine reported, for the ones a user can do something about.
enum class Fallo {
    Otro,
    DiscoLleno, // no room left on the disk that holds the database
    SoloLectura, // the database cannot be written
    Ocupada, // another program holds the SQLite file locked
    Bloqueo, // another connection holds the row locked
    ErrorDeDisco, // the disk could not be read or written
    Danada, // the file is damaged
    NoEsBaseDeDatos, // the file is not a database
    Duplicada, // the key is already in the table
    SinRespuesta, // the server did not answer in time
    Interbloqueo, // two connections waited for each other; the server undid this one
};

// The engine's own text, as the driver gave it, and what kind of failure it is.
class DatabaseError : public StoreError {
public:
    explicit DatabaseError(QString message, Fallo fallo = Fallo::Otro)
        : StoreError(std::move(message))
        , m_fallo(fallo)
    {
    }
    [[nodiscard]] Fallo fallo() const noexcept { return m_fallo; }

private:
    Fallo m_fallo;
};

// An operation the dataset's state does not allow: "TJugadores: <message>".
class DataSetError : public StoreError {
public:
    DataSetError(const QString &dataSetName, const QString &message)
        : StoreError(dataSetName.isEmpty() ? message : dataSetName + QStringLiteral(": ") + message)
    {
    }
};

// A value a field refuses ("Field 'Activo' must have a value"); carries no dataset name.
class FieldError : public StoreError {
public:
    using StoreError::StoreError;
};

// The settings name something that cannot work (unknown driver, unreadable password file...).
class SettingsError : public StoreError {
public:
    using StoreError::StoreError;
};

// An operation given up on purpose (the user answered No to a question before a row is
// stored): nothing has changed, and the error handler shows nothing.
class Abort final : public std::exception {
public:
    [[nodiscard]] const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace store
