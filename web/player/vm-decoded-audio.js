// A local file the media element cannot demux is decoded by Web Audio and
// handed back as 16-bit WAV. This engine's Ogg Vorbis demuxer refuses files
// longer than one Ogg page ("unfixable negative timestamp"), while Web Audio's
// decoder reads them whole; the copy lives only as long as the player keeps it.
(function (root) {
  'use strict';

  // Larger files would cost several times their size as PCM in memory.
  const MAX_FILE_BYTES = 40 * 1024 * 1024;
  const HEADER_BYTES = 44;

  // A 16-bit PCM WAV file of the channels (Float32Arrays of one length).
  function wavBytes(channels, sampleRate) {
    const count = channels.length;
    const frames = count ? channels[0].length : 0;
    const data = frames * count * 2;
    const view = new DataView(new ArrayBuffer(HEADER_BYTES + data));
    const text = (at, value) => { for (let i = 0; i < value.length; i += 1) view.setUint8(at + i, value.charCodeAt(i)); };
    text(0, 'RIFF');
    view.setUint32(4, 36 + data, true);
    text(8, 'WAVE');
    text(12, 'fmt ');
    view.setUint32(16, 16, true);
    view.setUint16(20, 1, true);
    view.setUint16(22, count, true);
    view.setUint32(24, sampleRate, true);
    view.setUint32(28, sampleRate * count * 2, true);
    view.setUint16(32, count * 2, true);
    view.setUint16(34, 16, true);
    text(36, 'data');
    view.setUint32(40, data, true);
    let at = HEADER_BYTES;
    for (let frame = 0; frame < frames; frame += 1) {
      for (let c = 0; c < count; c += 1) {
        const sample = Math.max(-1, Math.min(1, channels[c][frame] || 0));
        view.setInt16(at, sample < 0 ? sample * 0x8000 : sample * 0x7fff, true);
        at += 2;
      }
    }
    return view.buffer;
  }

  // An object URL of the decoded file, or '' when it cannot be read or decoded.
  async function decodedURL(address) {
    const Context = root.OfflineAudioContext || root.webkitOfflineAudioContext;
    const reader = root.VexMoraLocalFile;
    if (!Context || !reader) return '';
    const file = await reader.read(address);
    if (!file.ok || !file.response || file.response.byteLength > MAX_FILE_BYTES) return '';
    try {
      const audio = await new Context(1, 1, 44100).decodeAudioData(file.response);
      const channels = Array.from({ length: audio.numberOfChannels }, (_, c) => audio.getChannelData(c));
      return URL.createObjectURL(new Blob([wavBytes(channels, audio.sampleRate)], { type: 'audio/wav' }));
    } catch (_) {
      return '';
    }
  }

  root.VexMoraDecodedAudio = Object.freeze({ MAX_FILE_BYTES, wavBytes, decodedURL });
})(typeof window !== 'undefined' ? window : globalThis);
