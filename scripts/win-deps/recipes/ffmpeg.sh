# The ffmpeg step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

# The libraries libmpv plays through, and ffmpeg.exe for the tools folder: loudness is measured
# with its ebur128 filter into the null muxer, and spotDL converts to mp3 with it. The filters
# are those of the engine's filter texts (equalizer) and those libmpv's and ffmpeg's own
# filter graphs insert.
build_ffmpeg() {
  local src; src=$(fetch_debian ffmpeg)
  (cd "$build" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" "$src/configure" --prefix="$prefix" \
    --enable-cross-compile --cross-prefix=$mingw- --cc=$mingw-gcc-posix --cxx=$mingw-g++-posix \
    --arch=x86_64 --target-os=mingw32 --pkg-config=pkg-config --enable-shared --disable-static \
    --disable-programs --enable-ffmpeg --disable-doc --disable-avdevice --disable-postproc \
    --disable-autodetect --enable-zlib --enable-schannel --enable-libmp3lame \
    --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib" --disable-everything \
    --enable-decoder=mp3,mp3float,mp2,mp2float,flac,vorbis,opus,aac,aac_fixed,aac_latm,alac,wavpack,ape,pcm_s16le,pcm_s24le,pcm_s32le,pcm_f32le,pcm_u8,pcm_s16be,mjpeg,png \
    --enable-encoder=libmp3lame,flac,pcm_s16le,mjpeg,png \
    --enable-demuxer=mp3,flac,ogg,mov,aac,wav,matroska,wv,ape,image2,mjpeg \
    --enable-muxer=null,mp3,flac,wav,ogg,ipod,mp4 \
    --enable-parser=mpegaudio,flac,aac,aac_latm,opus,vorbis,mjpeg,png \
    --enable-protocol=file,pipe,http,https,tcp,tls,crypto \
    --enable-filter=abuffer,abuffersink,aformat,aresample,anull,volume,atempo,buffer,buffersink,format,null,scale,lavfi,equalizer,ebur128,atrim,trim,hflip,vflip,transpose \
    --enable-bsf=aac_adtstoasc,null && make -j "$jobs" && make install)
}
