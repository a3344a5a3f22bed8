// Sub-commands of lumora-tool; each takes the arguments after its own name.
#pragma once

int scrambleToolMain(int argc, char** argv, bool unscramble);  // scramble / unscramble
int larToolMain(int argc, char** argv);                        // lar pack|list|extract
int demoArtToolMain(int argc, char** argv);                     // demo-art DIR
int checkToolMain(int argc, char** argv);                       // check [--json] [--quiet] GAME_DIR
