// A notice's body as a screen draws it: the list of notices and the status-bar tip.
#pragma once

#include <QString>

// A notice of a device reads "[<device name>] <words>" (after a warning sign for an alarm); a
// lock's notice names its user too, between the lock's name and the words: "[<lock name>]<user>--
// <words>". The text returned is the body (after `lead`, a space drawn before it) known to the
// kit as a composed text whose names are those parts, so that a label too narrow for the whole
// keeps the words whole and both ends of each name (what must go comes out of the middles of
// the two), and two devices whose names differ at one end read apart. The body is stored as one
// text (and read again after a restart): its parts are found in it, the name running from the
// first "[" to the last "]", the user from there to the last "--" (a name or a nickname may hold
// either). A body of another form comes back as it is, after `lead`.
QString noticeText(const QString& body, const QString& lead = {});
