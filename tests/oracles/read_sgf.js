// Reads SGF files with @sabaki/sgf and prints what a reader gets out of each, one fact a line:
//   FILE <path>, TREES <count>, ROOT <props of the root node other than the names>,
//   PB <name>, PW <name>, then M <B|W> <point> for each node down the main line, EXTRA <what>
//   for anything else (a branch, a node without a move, another property), END.
// With --tree first: FILE <path>, TREES <count>, then every node of every game, depth first, as
//   N <its path: the child indices from the game's root, "2" for the root of the third game>
//   <its properties as JSON, identifiers sorted>, then END.
// With --stringify first: the one file given, written again by @sabaki/sgf.
const sgf = require('@sabaki/sgf')

if (process.argv[2] === '--stringify') {
  process.stdout.write(sgf.stringify(sgf.parseFile(process.argv[3])))
  process.exit(0)
}

if (process.argv[2] === '--tree') {
  for (const path of process.argv.slice(3)) {
    const out = [`FILE ${path}`]
    const trees = sgf.parseFile(path)
    out.push(`TREES ${trees.length}`)
    const pending = trees.map((node, i) => [node, `${i}`]).reverse()
    while (pending.length > 0) {
      const [node, at] = pending.pop()
      const data = {}
      for (const id of Object.keys(node.data).sort()) data[id] = node.data[id]
      out.push(`N ${at} ${JSON.stringify(data)}`)
      for (let i = node.children.length - 1; i >= 0; i--) pending.push([node.children[i], `${at}.${i}`])
    }
    out.push('END')
    process.stdout.write(out.join('\n') + '\n')
  }
  process.exit(0)
}

for (const path of process.argv.slice(2)) {
  const out = [`FILE ${path}`]
  const trees = sgf.parseFile(path)
  out.push(`TREES ${trees.length}`)
  const root = trees[0]
  const rootProps = Object.keys(root.data)
    .filter(k => k !== 'PB' && k !== 'PW')
    .sort()
    .map(k => `${k}=${root.data[k].join(',')}`)
  out.push(`ROOT ${rootProps.join(' ')}`)
  out.push(`PB ${(root.data.PB || ['<none>']).join(',')}`)
  out.push(`PW ${(root.data.PW || ['<none>']).join(',')}`)
  if (root.data.B || root.data.W) out.push('EXTRA move in the root node')

  let node = root
  while (node.children.length > 0) {
    if (node.children.length > 1) out.push(`EXTRA ${node.children.length} branches`)
    node = node.children[0]
    const keys = Object.keys(node.data)
    if (keys.length !== 1 || !(keys[0] === 'B' || keys[0] === 'W') || node.data[keys[0]].length !== 1)
      out.push(`EXTRA node ${JSON.stringify(node.data)}`)
    for (const colour of ['B', 'W'])
      if (node.data[colour]) out.push(`M ${colour} ${node.data[colour][0]}`)
  }
  out.push('END')
  process.stdout.write(out.join('\n') + '\n')
}
