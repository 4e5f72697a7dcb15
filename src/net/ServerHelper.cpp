#include "net/ServerHelper.h"

ServerHelper* ServerHelper::getInstance() {
    static ServerHelper* instance = new ServerHelper();
    return instance;
}

// The game-server upload arrives with the game-server client.
void ServerHelper::InsertUserData() {}

// The server-time request arrives with the platform-service functions.
void ServerHelper::GetCurrentServerTime() {}
