/*
 * Supplies the defaults a concrete manager inherits: a running flag with no platform work behind
 * it, empty names and the error record. The record's three fields change together under one lock,
 * and a code of 0 means it is free.
 */
#include "net/IConnectionManager.h"

IConnectionManager::IConnectionManager()
{
    ClearError();
}

IConnectionManager::~IConnectionManager() = default;

bool IConnectionManager::Start(const std::string& /*buildVersion*/)
{
    m_running = true;
    return true;
}

void IConnectionManager::Stop()
{
    m_running = false;
}

void IConnectionManager::GetClientName(uint8_t /*clientId*/, std::string& out)
{
    out.clear();
}

void IConnectionManager::GetPlayerDisplayName(uint8_t /*clientId*/, int32_t /*key*/,
                                              std::string& out)
{
    out.clear();
}

void IConnectionManager::ClearError()
{
    ScopedLock lock(m_errorMutex);
    m_errorCode = 0;
    m_errorInfo = 0;
    m_errorValue = -1;
}

void IConnectionManager::SetError(int32_t code, int32_t value, int32_t info)
{
    ScopedLock lock(m_errorMutex);
    // Test and store share one lock, so of two threads reporting at once one wins: after code 4, a
    // code 8 changes nothing.
    if (m_errorCode != 0)
    {
        return;
    }
    m_errorCode = code;
    m_errorValue = value;
    m_errorInfo = info;
}

int32_t IConnectionManager::GetError()
{
    ScopedLock lock(m_errorMutex);
    return m_errorCode;
}

void IConnectionManager::GetErrorDetail(int32_t& value, int32_t& info)
{
    ScopedLock lock(m_errorMutex);
    value = m_errorValue;
    info = m_errorInfo;
}
