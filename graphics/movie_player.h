// Movies over the game window: their frames drawn over the display as the
// window shows it, the waits of the blocking commands, the upkeep that keeps
// an asynchronous movie going, and the movie commands. The open movie itself
// is the sound subsystem's record (sound/movie.h).
#pragma once

struct Engine;

// Once a turn of every wait, and now and then from the main loop: brings an
// asynchronous movie to the clock (a new frame is shown, a looping one starts
// again, a finished one closes), and shows the display alone again once a
// movie has closed.
void movieUpkeep(Engine& e);
// Shows the display with the movie's picture over its rectangle; the display
// itself is left as the game drew it. presentDisplay calls it while a movie
// is on show.
void presentDisplayWithMovie(Engine& e);

// The movie commands: mpegplay, mpegplay2, movie, avi, swf.
struct CommandGroup;
extern const CommandGroup kMovieCommands;
